// The external-ephemeris store: keyed, time-ordered state tables and their interpolation.
#include "saal/ExtEphem.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <vector>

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

// Grows all three arrays to hold `extra` more points before any of them takes one, so that the
// inserts cannot throw and leave the arrays of different lengths. The growth is geometric: a long
// table built a block at a time would otherwise be copied whole by every block.
void make_room_for(ExtEphEntry& e, std::size_t extra) {
  const std::size_t n = e.times.size();
  const std::size_t needed = n + extra;
  if (e.times.capacity() >= needed && e.states.capacity() >= needed && e.revolution_numbers.capacity() >= needed)
    return;
  const std::size_t grown = std::max({std::size_t{16}, needed, 2 * n});
  e.times.reserve(grown);
  e.states.reserve(grown);
  e.revolution_numbers.reserve(grown);
}

int32_t key_not_found(const char* function, int64_t key) { return fail(function, "key ", key, " not found"); }

// Counts a reader in flight for the debug-build check that nobody appends meanwhile. Release
// builds count nothing: readers of one shared ephemeris on many threads would pass the counter's
// line between them on every read.
class ReadGuard {
 public:
#ifndef NDEBUG
  explicit ReadGuard(const ExtEphEntry& entry) : entry_(entry) { entry_.readers.fetch_add(1, std::memory_order_relaxed); }
  ~ReadGuard() { entry_.readers.fetch_sub(1, std::memory_order_relaxed); }
#else
  explicit ReadGuard(const ExtEphEntry&) {}
#endif
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

#ifndef NDEBUG
 private:
  const ExtEphEntry& entry_;
#endif
};

// What a single add refuses in a point by itself, or "" for a point it would take.
const char* point_refusal(double ds50, const double* pos, const double* vel) {
  if (!std::isfinite(ds50)) return "ds50 is not finite";
  if (!all_finite(pos, 3)) return "position is not finite";
  if (!all_finite(vel, 3)) return "velocity is not finite";
  return "";
}

bool has_velocity(const double* vel) { return vel[0] != 0.0 || vel[1] != 0.0 || vel[2] != 0.0; }

// Adds count points already checked one by one, all or none: the points are those count single
// adds in order would store, refused as the first of those adds to fail would refuse. Runs under
// the entry's write lock.
int32_t add_points(const char* fn, int64_t key, ExtEphEntry& e, std::size_t count, const double* ds50,
                   const double* pos_vel, const int32_t* rev_nums) {
  if (count > kMaxPoints - std::min(kMaxPoints, e.times.size()))
    return fail(fn, "key ", key, " already has ", e.times.size(), " points");
  const std::size_t n = e.times.size();
  const bool appends = [&] {
    for (std::size_t i = 0; i < count; ++i)
      if (!((i == 0 ? (n == 0 || ds50[0] > e.times.back()) : ds50[i] > ds50[i - 1]))) return false;
    return true;
  }();
  int64_t with_velocity = 0;
  for (std::size_t i = 0; i < count; ++i) with_velocity += has_velocity(pos_vel + 6 * i + 3) ? 1 : 0;
  const auto state_of = [&](std::size_t i) {
    const double* s = pos_vel + 6 * i;
    return std::array<double, 6>{s[0], s[1], s[2], s[3], s[4], s[5]};
  };
  if (appends) {
    // The common case: a run of samples after the last point.
    make_room_for(e, count);
    for (std::size_t i = 0; i < count; ++i) {
      e.times.push_back(ds50[i]);
      e.states.push_back(state_of(i));
      e.revolution_numbers.push_back(rev_nums ? rev_nums[i] : 0);
    }
    e.points_with_velocity += with_velocity;
    return 0;
  }
  // Anything else: checked for repeated times first, so that a refusal leaves the ephemeris as it
  // was, then merged in place.
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ds50[a] < ds50[b]; });
  std::size_t first_repeat = count;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t i = order[j];
    const bool stored = std::binary_search(e.times.begin(), e.times.end(), ds50[i]);
    // Of two equal new times, the later in the call is the one its single add would refuse.
    const bool repeated = j > 0 && ds50[order[j - 1]] == ds50[i];
    if (stored || repeated) first_repeat = std::min(first_repeat, i);
  }
  if (first_repeat < count) return fail(fn, "key ", key, " already has a point at ds50 ", ds50[first_repeat]);
  // Only the stored points after the earliest new time move: merged from the back into the grown
  // arrays, so a block that interleaves with the last few points costs the block and those few.
  make_room_for(e, count);
  const std::size_t from =
      static_cast<std::size_t>(std::lower_bound(e.times.begin(), e.times.end(), ds50[order[0]]) - e.times.begin());
  e.times.resize(n + count);
  e.states.resize(n + count);
  e.revolution_numbers.resize(n + count);
  std::size_t old = n, fresh = count, out = n + count;
  while (fresh > 0) {
    --out;
    const std::size_t i = order[fresh - 1];
    if (old > from && e.times[old - 1] > ds50[i]) {
      --old;
      e.times[out] = e.times[old];
      e.states[out] = e.states[old];
      e.revolution_numbers[out] = e.revolution_numbers[old];
    } else {
      --fresh;
      e.times[out] = ds50[i];
      e.states[out] = state_of(i);
      e.revolution_numbers[out] = rev_nums ? rev_nums[i] : 0;
    }
  }
  e.points_with_velocity += with_velocity;
  return 0;
}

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
    if (const char* refusal = saal::point_refusal(ds50Utc, pos, vel); *refusal) return saal::fail(fn, refusal);
    const std::array<double, 6> state{pos[0], pos[1], pos[2], vel[0], vel[1], vel[2]};
    const bool has_velocity = saal::has_velocity(vel);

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
      const auto index = static_cast<std::size_t>(at - e.times.begin());
      saal::make_room_for(e, 1);
      e.times.insert(index, ds50Utc);
      e.states.insert(index, state);
      e.revolution_numbers.insert(index, revNum);
      if (has_velocity) ++e.points_with_velocity;
    });
    if (!live) return saal::key_not_found(fn, key);
    return status;
  });
}

SAAL_API int32_t ExtEphAddSatEphemBulk(int64_t key, int32_t count, const double* ds50Utc, const double* posVel,
                                      const int32_t* revNums) {
  constexpr const char* fn = "ExtEphAddSatEphemBulk";
  return saal::status_call(fn, [&]() -> int32_t {
    if (count < 0) return saal::fail(fn, "count must not be negative");
    if (count > 0 && (!ds50Utc || !posVel)) return saal::fail(fn, "an array is missing");
    const auto n = static_cast<std::size_t>(count);
    // Each point's own checks outside the lock: they need nothing of the store.
    for (std::size_t i = 0; i < n; ++i) {
      if (const char* refusal = saal::point_refusal(ds50Utc[i], posVel + 6 * i, posVel + 6 * i + 3); *refusal)
        return saal::fail(fn, "point ", i, ": ", refusal);
    }
    int32_t status = 0;
    const bool live = saal::ExtEphStore::instance().modify(key, [&](saal::ExtEphEntry& e) {
      assert(e.readers.load() == 0 && "points were added while the ephemeris was being read");
      status = saal::add_points(fn, key, e, n, ds50Utc, posVel, revNums);
    });
    if (!live) return saal::key_not_found(fn, key);
    return status;
  });
}

SAAL_API int32_t ExtEphDs50UTC(int64_t key, double ds50Utc, double* ds50Out, double pos[3], double vel[3], int32_t* revNum) {
  constexpr const char* fn = "ExtEphDs50UTC";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!std::isfinite(ds50Utc)) return saal::fail(fn, "ds50 is not finite");
    const saal::ExtEphEntry* entry = saal::ExtEphStore::instance().find_unshared(key);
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
    const saal::ExtEphEntry* entry = saal::ExtEphStore::instance().find_unshared(key);
    if (!entry) return saal::key_not_found(fn, key);
    *numPts = static_cast<int32_t>(entry->times.size());
    return 0;
  });
}

SAAL_API int32_t ExtEphStartEndTime(int64_t key, double* startDs50, double* endDs50) {
  constexpr const char* fn = "ExtEphStartEndTime";
  return saal::status_call(fn, [&]() -> int32_t {
    const saal::ExtEphEntry* entry = saal::ExtEphStore::instance().find_unshared(key);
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
