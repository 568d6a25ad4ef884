// The exported SGP4 registration and propagation functions. A registration is keyed by the TLE
// key it was made from and shares that set, so removing the TLE leaves it usable.
#include "saal/Sgp4Prop.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"
#include "sgp4/deep_space.hpp"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_entry.hpp"
#include "sgp4/sgp4_output.hpp"

namespace saal {
namespace {

constexpr std::string_view kInit = "Sgp4InitSat";
constexpr std::string_view kRemove = "Sgp4RemoveSat";
constexpr std::string_view kPosVel = "Sgp4PropDs50UtcPosVel";
constexpr std::string_view kPropAll = "Sgp4PropAll";
constexpr std::string_view kNative = "XpGetNativeElts";

// A resonant deep-space set walks its resonance integration from epoch to the time asked, in
// 720-minute steps: years from epoch, thousands of them per call. Searches ask a pair of
// registrations for many nearby times in turn, so each thread keeps the walks of the few resonant
// registrations it asked last, and a call resumes its registration's walk where it stands when that
// lies on the way (the walk then passes the same steps, so the state is the same bits as from
// epoch). A registration is told by its shared owner, which a weak reference keeps apart from any
// later one.
sgp4::State propagate_registration(const Sgp4Store::Ptr& entry, double tsince) {
  const sgp4::Record& record = entry->record;
  if (!record.deep_terms || record.deep_terms->secular.resonance == sgp4::Resonance::None)
    return sgp4::propagate(record, tsince);
  struct CarriedWalk {
    std::weak_ptr<const Sgp4Entry> owner;
    sgp4::deep_space::ResonanceIntegrator walk;
  };
  constexpr std::size_t kWalksKept = 4;
  thread_local std::array<CarriedWalk, kWalksKept> carried;
  thread_local std::size_t next_replaced = 0;
  for (CarriedWalk& c : carried)
    if (!c.owner.expired() && !c.owner.owner_before(entry) && !entry.owner_before(c.owner))
      return sgp4::propagate(record, tsince, &c.walk);
  CarriedWalk& c = carried[next_replaced];
  next_replaced = (next_replaced + 1) % kWalksKept;
  c.owner = entry;
  c.walk = sgp4::deep_space::resonance_at_epoch(record);
  return sgp4::propagate(record, tsince, &c.walk);
}

Sgp4Store::Ptr find_registration(std::string_view fn, int64_t key) {
  Sgp4Store::Ptr entry = Sgp4Store::instance().find(key);
  if (!entry) fail(fn, "key ", key, " is not initialised");
  return entry;
}

// Propagates a registration to t and fills the 64-slot table; 0, or 1 with the failure text set.
int32_t propagate_table(std::string_view fn, int64_t key, const Sgp4Store::Ptr& entry, int32_t time_type, double t,
                        double out[64]) {
  PropagationTime time;
  if (!resolve_time(fn, *entry, time_type, t, time)) return 1;
  const sgp4::State state = propagate_registration(entry, time.tsince);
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
    const sgp4::State state = propagate_registration(entry, time.tsince);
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
    if (propagate_table(kPropAll, key, entry, timeType, t, table) != 0) return 1;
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
    if (propagate_table(kNative, key, entry, kDs50Utc, ds50Utc, table) != 0) return 1;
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
