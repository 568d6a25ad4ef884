// The external-ephemeris store: keyed, time-ordered state tables and their interpolation.
#include "saal/ExtEphem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <memory>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "exteph/ext_eph_entry.hpp"
#include "exteph/state_interpolation.hpp"
#include "exteph/window_cache.hpp"

namespace saal {
namespace {

// Times this close outside the first and last points (days) still get an answer.
constexpr double kSpanTolerance = 1e-10;
constexpr std::size_t kMaxPoints = 2147483647;

bool all_finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Grows all three arrays geometrically before an insert, so the inserts cannot throw and leave
// the arrays of different lengths.
void make_room_for_one(ExtEphEntry& e) {
  const std::size_t n = e.times.size();
  if (e.times.capacity() > n && e.states.capacity() > n && e.revolution_numbers.capacity() > n) return;
  const std::size_t grown = std::max<std::size_t>(16, 2 * n);
  e.times.reserve(grown);
  e.states.reserve(grown);
  e.revolution_numbers.reserve(grown);
}

int32_t key_not_found(const char* function, int64_t key) { return fail(function, "key ", key, " not found"); }

// Counts a reader in flight for the debug-build check that nobody appends meanwhile.
class ReadGuard {
 public:
  explicit ReadGuard(const ExtEphEntry& entry) : entry_(entry) { entry_.readers.fetch_add(1, std::memory_order_relaxed); }
  ~ReadGuard() { entry_.readers.fetch_sub(1, std::memory_order_relaxed); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  const ExtEphEntry& entry_;
};

}  // namespace
}  // namespace saal

extern "C" {

SAAL_API int64_t ExtEphAddSat(int32_t satNum, double epochDs50Utc, double earthRadiusKm, double ke, int32_t coordSys) {
  constexpr const char* fn = "ExtEphAddSat";
  return saal::key_call(fn, [&]() -> int64_t {
    if (coordSys < 1 || coordSys > 4) {
      saal::fail(fn, "unknown coordinate system ", coordSys);
      return 0;
    }
    if (!std::isfinite(epochDs50Utc)) {
      saal::fail(fn, "epoch is not finite");
      return 0;
    }
    if (!(std::isfinite(earthRadiusKm) && earthRadiusKm > 0.0 && std::isfinite(ke) && ke > 0.0)) {
      saal::fail(fn, "earth radius/ke must be finite and positive");
      return 0;
    }
    auto entry = std::make_shared<saal::ExtEphEntry>();
    entry->satellite_number = satNum;
    entry->epoch_ds50 = epochDs50Utc;
    entry->coordinate_system = coordSys;
    return saal::ExtEphStore::instance().add(std::move(entry));
  });
}

SAAL_API int32_t ExtEphAddSatEphem(int64_t key, double ds50Utc, const double pos[3], const double vel[3], int32_t revNum) {
  constexpr const char* fn = "ExtEphAddSatEphem";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!std::isfinite(ds50Utc)) return saal::fail(fn, "ds50 is not finite");
    if (!saal::all_finite(pos, 3)) return saal::fail(fn, "position is not finite");
    if (!saal::all_finite(vel, 3)) return saal::fail(fn, "velocity is not finite");
    const std::array<double, 6> state{pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]};
    const bool has_velocity = vel[0] != 0.0 || vel[1] != 0.0 || vel[2] != 0.0;

    int32_t status = 0;
    const bool live = saal::ExtEphStore::instance().modify(key, [&](saal::ExtEphEntry& e) {
      assert(e.readers.load() == 0 && "a point was added while the ephemeris was being read");
      if (e.times.size() >= saal::kMaxPoints) {
        status = saal::fail(fn, "key ", key, " already has ", e.times.size(), " points");
        return;
      }
      // Appends are the common case and stay O(1); an earlier time is inserted in place.
      const auto at = e.times.empty() || ds50Utc > e.times.back()
                          ? e.times.end()
                          : std::lower_bound(e.times.begin(), e.times.end(), ds50Utc);
      if (at != e.times.end() && *at == ds50Utc) {
        status = saal::fail(fn, "key ", key, " already has a point at ds50 ", ds50Utc);
        return;
      }
      const auto index = at - e.times.begin();
      saal::make_room_for_one(e);
      e.times.insert(e.times.begin() + index, ds50Utc);
      e.states.insert(e.states.begin() + index, state);
      e.revolution_numbers.insert(e.revolution_numbers.begin() + index, revNum);
      if (has_velocity) ++e.points_with_velocity;
    });
    if (!live) return saal::key_not_found(fn, key);
    return status;
  });
}

SAAL_API int32_t ExtEphDs50UTC(int64_t key, double ds50Utc, double* ds50Out, double pos[3], double vel[3], int32_t* revNum) {
  constexpr const char* fn = "ExtEphDs50UTC";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!std::isfinite(ds50Utc)) return saal::fail(fn, "ds50 is not finite");
    const auto entry = saal::ExtEphStore::instance().find(key);
    if (!entry) return saal::key_not_found(fn, key);
    const saal::ExtEphEntry& e = *entry;
    const saal::ReadGuard reading(e);

    const std::size_t n = e.times.size();
    if (n == 0) return saal::fail(fn, "key ", key, " has no points");
    const double first = e.times.front();
    const double last = e.times.back();
    const bool inside = n == 1 ? ds50Utc == first
                               : ds50Utc >= first - saal::kSpanTolerance && ds50Utc <= last + saal::kSpanTolerance;
    if (!inside) return saal::fail(fn, "ds50 ", ds50Utc, " is outside ", first, "..", last, " of key ", key);

    const double* times = e.times.data();
    const std::size_t after = static_cast<std::size_t>(std::upper_bound(times, times + n, ds50Utc) - times);
    const std::size_t at_or_before = after == 0 ? 0 : after - 1;
    const bool on_node = after > 0 && times[at_or_before] == ds50Utc;
    const bool use_velocity = e.points_with_velocity > 0;

    double p[3];
    double v[3];
    if (n == 1 || (on_node && use_velocity)) {
      const std::array<double, 6>& s = e.states[at_or_before];
      std::copy(s.begin(), s.begin() + 3, p);
      std::copy(s.begin() + 3, s.end(), v);
    } else {
      const saal::exteph::Window w = saal::exteph::window_for_interval(n, std::min(at_or_before, n - 2), use_velocity);
      saal::exteph::evaluate_window(saal::exteph::cached_window(key, e, w.first, w.size, use_velocity), ds50Utc, p, v);
      if (on_node) std::copy(e.states[at_or_before].begin(), e.states[at_or_before].begin() + 3, p);
    }
    *ds50Out = ds50Utc;
    std::copy(p, p + 3, pos);
    std::copy(v, v + 3, vel);
    *revNum = e.revolution_numbers[at_or_before];
    return 0;
  });
}

SAAL_API int32_t ExtEphGetNumPts(int64_t key, int32_t* numPts) {
  constexpr const char* fn = "ExtEphGetNumPts";
  return saal::status_call(fn, [&]() -> int32_t {
    const auto entry = saal::ExtEphStore::instance().find(key);
    if (!entry) return saal::key_not_found(fn, key);
    *numPts = static_cast<int32_t>(entry->times.size());
    return 0;
  });
}

SAAL_API int32_t ExtEphStartEndTime(int64_t key, double* startDs50, double* endDs50) {
  constexpr const char* fn = "ExtEphStartEndTime";
  return saal::status_call(fn, [&]() -> int32_t {
    const auto entry = saal::ExtEphStore::instance().find(key);
    if (!entry) return saal::key_not_found(fn, key);
    if (entry->times.empty()) return saal::fail(fn, "key ", key, " has no points");
    *startDs50 = entry->times.front();
    *endDs50 = entry->times.back();
    return 0;
  });
}

SAAL_API int32_t ExtEphRemoveSat(int64_t key) {
  constexpr const char* fn = "ExtEphRemoveSat";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!saal::ExtEphStore::instance().take(key)) return saal::key_not_found(fn, key);
    return 0;
  });
}

}  // extern "C"
