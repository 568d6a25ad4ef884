// The batch propagation entry point: many registrations at many times, each looked up once.
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/Sgp4Prop.h"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_entry.hpp"
#include "sgp4/sgp4_output.hpp"

namespace saal {
namespace {

constexpr std::string_view kBatch = "Sgp4PropDs50UtcPosVelBatch";
constexpr int32_t kTimeNotUsable = -1;

// Propagates one registration to every time; the index of its first failed time, or -1.
std::ptrdiff_t propagate_row(const Sgp4Entry& entry, const double* ds50, std::size_t n, double* pos_vel,
                             int32_t* errors, std::vector<double>& tsince, std::vector<std::size_t>& usable,
                             std::vector<sgp4::TimeState>& states) {
  tsince.clear();
  usable.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const double t = minutes_since_epoch(entry, ds50[i]);
    if (std::isfinite(t)) {
      usable.push_back(i);
      tsince.push_back(t);
    } else {
      errors[i] = kTimeNotUsable;
    }
  }
  states.resize(tsince.size());
  sgp4::propagate_times(entry.record, tsince.data(), tsince.size(), states.data());
  for (std::size_t j = 0; j < usable.size(); ++j) {
    const std::size_t i = usable[j];
    errors[i] = states[j].error;
    double* row = pos_vel + 6 * i;
    for (int k = 0; k < 3; ++k) {
      row[k] = states[j].position[k];
      row[3 + k] = states[j].velocity[k];
    }
  }
  std::ptrdiff_t first_failure = -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (errors[i] == 0) continue;
    for (int k = 0; k < 6; ++k) pos_vel[6 * i + k] = std::numeric_limits<double>::quiet_NaN();
    if (first_failure < 0) first_failure = static_cast<std::ptrdiff_t>(i);
  }
  return first_failure;
}

}  // namespace
}  // namespace saal

using namespace saal;

extern "C" {

SAAL_API int32_t Sgp4PropDs50UtcPosVelBatch(const int64_t* keys, int32_t keyCount, const double* ds50Utc,
                                           int32_t timeCount, double* posVel, int32_t* errCodes) {
  return status_call(kBatch, [&]() -> int32_t {
    if (keyCount < 0 || timeCount < 0) return fail(kBatch, "counts must not be negative");
    if (keyCount == 0 || timeCount == 0) return 0;
    if (!keys || !ds50Utc || !posVel || !errCodes) return fail(kBatch, "an array is missing");
    std::vector<Sgp4Store::Ptr> entries;
    entries.reserve(static_cast<std::size_t>(keyCount));
    for (int32_t k = 0; k < keyCount; ++k) {
      entries.push_back(Sgp4Store::instance().find(keys[k]));
      if (!entries.back()) return fail(kBatch, "key ", keys[k], " is not initialised");
    }
    const auto n = static_cast<std::size_t>(timeCount);
    std::vector<double> tsince;
    std::vector<std::size_t> usable;
    std::vector<sgp4::TimeState> states;
    int32_t status = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::ptrdiff_t failed =
          propagate_row(*entries[k], ds50Utc, n, posVel + 6 * n * k, errCodes + n * k, tsince, usable, states);
      if (failed < 0 || status != 0) continue;
      status = 1;
      const int32_t error = errCodes[n * k + static_cast<std::size_t>(failed)];
      const double when = ds50Utc[failed];
      if (error == kTimeNotUsable) {
        PropagationTime ignored;
        resolve_time(kBatch, *entries[k], kDs50Utc, when, ignored);
      } else {
        report_sgp4_error(kBatch, keys[k], error, when);
      }
    }
    return status;
  });
}

}  // extern "C"
