// The batch propagation entry point: many registrations at many times, each looked up once.
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/Sgp4Prop.h"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_entry.hpp"
#include "sgp4/sgp4_output.hpp"

namespace saal {
namespace {

constexpr std::string_view kBatch = "Sgp4PropDs50UtcPosVelBatch";
constexpr std::string_view kSets = "Sgp4PropDs50UtcPosVelSets";
// Marks a time whose minutes since epoch come out non-finite; such a time is never propagated.
constexpr int32_t kTimeNotUsable = -1;

// Every key's registration, or nothing after setting the refusal for the first one missing.
bool find_entries(std::string_view fn, const int64_t* keys, int32_t count, std::vector<Sgp4Store::Ptr>& entries) {
  // find_many returns the index of the first missing key, or n when every key is found.
  const auto n = static_cast<std::size_t>(count);
  entries.resize(n);
  const std::size_t missing = Sgp4Store::instance().find_many(keys, n, entries.data());
  if (missing == n) return true;
  fail(fn, "key ", keys[missing], " is not initialised");
  return false;
}

// The last error for a failed row (error code `error` of `key` at `when`), as the one-time call
// words it.
void report_row(std::string_view fn, const Sgp4Entry& entry, int64_t key, int32_t error, double when) {
  if (error == kTimeNotUsable) {
    PropagationTime ignored;
    // The conversion is redone only so that resolve_time sets the last error in the one-time
    // call's wording; its result is discarded.
    resolve_time(fn, entry, kDs50Utc, when, ignored);
  } else {
    report_sgp4_error(fn, key, error, when);
  }
}

// Copies the state even for a failed time; the caller overwrites those six values with NaN
// afterwards.
void write_row(const sgp4::TimeState& state, double* row, int32_t& error) {
  error = state.error;
  for (int k = 0; k < 3; ++k) {
    row[k] = state.position[k];
    row[3 + k] = state.velocity[k];
  }
}

// Propagates one registration to every time; the index of its first failed time, or -1.
std::ptrdiff_t propagate_row(const Sgp4Entry& entry, const double* ds50, std::size_t n, double* pos_vel,
                             int32_t* errors, std::vector<double>& tsince, std::vector<std::size_t>& usable,
                             std::vector<sgp4::TimeState>& states) {
  // The buffers are reused across rows to avoid reallocating, so they must be emptied for each
  // registration.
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
  // states[j] belongs to time usable[j]; unusable times leave gaps in the output until the NaN
  // pass below.
  states.resize(tsince.size());
  sgp4::propagate_times(entry.record, tsince.data(), tsince.size(), states.data());
  for (std::size_t j = 0; j < usable.size(); ++j) write_row(states[j], pos_vel + 6 * usable[j], errors[usable[j]]);
  std::ptrdiff_t first_failure = -1;
  for (std::size_t i = 0; i < n; ++i) {
    // Any nonzero code, whether -1 or an SGP4 error, turns its six outputs into NaN.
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

// The outputs are keyCount rows, one per key. With keyCount 2 and timeCount 3, key 1's states
// start at posVel+18 and its codes at errCodes+3.
SAAL_API int32_t Sgp4PropDs50UtcPosVelBatch(const int64_t* keys, int32_t keyCount, const double* ds50Utc,
                                           int32_t timeCount, double* posVel, int32_t* errCodes) {
  return status_call(kBatch, [&]() -> int32_t {
    if (keyCount < 0 || timeCount < 0) return fail(kBatch, "counts must not be negative");
    // Empty counts return before the null checks, so missing arrays are accepted when nothing is
    // asked.
    if (keyCount == 0 || timeCount == 0) return 0;
    if (!keys || !ds50Utc || !posVel || !errCodes) return fail(kBatch, "an array is missing");
    std::vector<Sgp4Store::Ptr> entries;
    // An unknown key stops the call before any output is written.
    if (!find_entries(kBatch, keys, keyCount, entries)) return 1;
    const auto n = static_cast<std::size_t>(timeCount);
    std::vector<double> tsince;
    std::vector<std::size_t> usable;
    std::vector<sgp4::TimeState> states;
    int32_t status = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::ptrdiff_t failed =
          propagate_row(*entries[k], ds50Utc, n, posVel + 6 * n * k, errCodes + n * k, tsince, usable, states);
      // Every row is still propagated, but only the first failing row sets the last error and the
      // status.
      if (failed < 0 || status != 0) continue;
      status = 1;
      report_row(kBatch, *entries[k], keys[k], errCodes[n * k + static_cast<std::size_t>(failed)], ds50Utc[failed]);
    }
    return status;
  });
}

SAAL_API int32_t Sgp4PropDs50UtcPosVelSets(const int64_t* keys, int32_t keyCount, const double* ds50Utc,
                                          double* posVel, int32_t* errCodes) {
  return status_call(kSets, [&]() -> int32_t {
    if (keyCount < 0) return fail(kSets, "counts must not be negative");
    if (keyCount == 0) return 0;
    if (!keys || !ds50Utc || !posVel || !errCodes) return fail(kSets, "an array is missing");
    std::vector<Sgp4Store::Ptr> entries;
    if (!find_entries(kSets, keys, keyCount, entries)) return 1;
    const auto n = static_cast<std::size_t>(keyCount);
    std::vector<const sgp4::Record*> records;
    std::vector<double> tsince;
    std::vector<std::size_t> usable;
    records.reserve(n);
    tsince.reserve(n);
    usable.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      // The record's epoch is the set's, so this is minutes_since_epoch without reaching the set.
      const double t = (ds50Utc[k] - entries[k]->record.epoch_ds50) * kMinutesPerDay;
      if (!std::isfinite(t)) {
        errCodes[k] = kTimeNotUsable;
        continue;
      }
      usable.push_back(k);
      records.push_back(&entries[k]->record);
      tsince.push_back(t);
    }
    // Like the records and times, these states are indexed parallel to usable.
    std::vector<sgp4::TimeState> states(usable.size());
    sgp4::propagate_sets(records.data(), tsince.data(), usable.size(), states.data());
    for (std::size_t j = 0; j < usable.size(); ++j) write_row(states[j], posVel + 6 * usable[j], errCodes[usable[j]]);
    int32_t status = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (errCodes[k] == 0) continue;
      for (int c = 0; c < 6; ++c) posVel[6 * k + c] = std::numeric_limits<double>::quiet_NaN();
      // Only the first failing key is reported, because status becomes 1 right after it.
      if (status == 0) report_row(kSets, *entries[k], keys[k], errCodes[k], ds50Utc[k]);
      status = 1;
    }
    return status;
  });
}

}  // extern "C"
