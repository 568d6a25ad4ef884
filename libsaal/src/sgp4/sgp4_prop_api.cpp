// The exported SGP4 registration and propagation functions. A registration is keyed by the TLE
// key it was made from and shares that set, so removing the TLE leaves it usable.
#include "saal/Sgp4Prop.h"

#include <memory>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"
#include "sgp4/sgp4_entry.hpp"
#include "sgp4/sgp4_output.hpp"

namespace saal {
namespace {

constexpr std::string_view kInit = "Sgp4InitSat";
constexpr std::string_view kRemove = "Sgp4RemoveSat";
constexpr std::string_view kPosVel = "Sgp4PropDs50UtcPosVel";
constexpr std::string_view kPropAll = "Sgp4PropAll";
constexpr std::string_view kNative = "XpGetNativeElts";

Sgp4Store::Ptr find_registration(std::string_view fn, int64_t key) {
  Sgp4Store::Ptr entry = Sgp4Store::instance().find(key);
  if (!entry) fail(fn, "key ", key, " is not initialised");
  return entry;
}

// Propagates a registration to t and fills the 64-slot table; 0, or 1 with the failure text set.
int32_t propagate_table(std::string_view fn, int64_t key, const Sgp4Entry& entry, int32_t time_type, double t,
                        double out[64]) {
  PropagationTime time;
  if (!resolve_time(fn, entry, time_type, t, time)) return 1;
  const sgp4::State state = sgp4::propagate(entry.record, time.tsince);
  if (state.error != sgp4::kOk) return report_sgp4_error(fn, key, state.error, time.ds50);
  fill_output_table(state, time, out);
  return 0;
}

}  // namespace
}  // namespace saal

using namespace saal;

extern "C" {

SAAL_API int32_t Sgp4InitSat(int64_t key) {
  return status_call(kInit, [&]() -> int32_t {
    const TleStore::Ptr tle = TleStore::instance().find(key);
    if (!tle) return fail(kInit, "key ", key, " not found");
    const double type = tle->slot(sgp4_slot::kElementSetType);
    if (type == 6.0)
      return fail(kInit, "key ", key, ": element-set type 6 (osculating) cannot be propagated by SGP4");
    Sgp4Store& store = Sgp4Store::instance();
    if (store.contains(key)) return fail(kInit, "key ", key, " is already initialised");
    auto entry = std::make_shared<Sgp4Entry>();
    entry->tle = tle;
    entry->element_set_type = static_cast<int>(type);
    entry->record = sgp4::initialise(epoch_elements(*entry->tle));
    // Another thread may have registered the key since the check above.
    if (!store.insert(key, std::move(entry))) return fail(kInit, "key ", key, " is already initialised");
    return 0;
  });
}

SAAL_API int32_t Sgp4RemoveSat(int64_t key) {
  return status_call(kRemove, [&]() -> int32_t {
    if (!Sgp4Store::instance().take(key)) return fail(kRemove, "key ", key, " is not initialised");
    return 0;
  });
}

SAAL_API int32_t Sgp4PropDs50UtcPosVel(int64_t key, double ds50Utc, double pos[3], double vel[3]) {
  return status_call(kPosVel, [&]() -> int32_t {
    const Sgp4Store::Ptr entry = find_registration(kPosVel, key);
    if (!entry) return 1;
    PropagationTime time;
    if (!resolve_time(kPosVel, *entry, kDs50Utc, ds50Utc, time)) return 1;
    const sgp4::State state = sgp4::propagate(entry->record, time.tsince);
    if (state.error != sgp4::kOk) return report_sgp4_error(kPosVel, key, state.error, time.ds50);
    for (int k = 0; k < 3; ++k) {
      pos[k] = state.position[k];
      vel[k] = state.velocity[k];
    }
    return 0;
  });
}

SAAL_API int32_t Sgp4PropAll(int64_t key, int32_t timeType, double t, double out[64]) {
  return status_call(kPropAll, [&]() -> int32_t {
    if (timeType != kMinutesSinceEpoch && timeType != kDs50Utc)
      return fail(kPropAll, "unknown time type ", timeType);
    const Sgp4Store::Ptr entry = find_registration(kPropAll, key);
    if (!entry) return 1;
    double table[64];
    if (propagate_table(kPropAll, key, *entry, timeType, t, table) != 0) return 1;
    for (int k = 0; k < 64; ++k) out[k] = table[k];
    return 0;
  });
}

SAAL_API int32_t XpGetNativeElts(int64_t key, double ds50Utc, double meanEqnx[6], double oscEqnx[6]) {
  return status_call(kNative, [&]() -> int32_t {
    const Sgp4Store::Ptr entry = find_registration(kNative, key);
    if (!entry) return 1;
    if (entry->element_set_type != 4) return fail(kNative, "key ", key, " is not an element set of type 4");
    double table[64];
    if (propagate_table(kNative, key, *entry, kDs50Utc, ds50Utc, table) != 0) return 1;
    double mean[6];
    double osculating[6];
    KepToEqnx(table + 15, mean);
    KepToEqnx(table + 21, osculating);
    for (int k = 0; k < 6; ++k) {
      meanEqnx[k] = mean[k];
      oscEqnx[k] = osculating[k];
    }
    return 0;
  });
}

}  // extern "C"
