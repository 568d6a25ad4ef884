#include "src/bodies/close_approach_candidates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "src/foundation/cancellation.hpp"
#include "src/foundation/thread_pool.hpp"
#include "src/ephemeris/close_approach_grid.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
#include "src/time/time_span_units.hpp"

// Why no pair that can come within the threshold is left out.
//
// The members are placed by SGP4 at grid instants s_0 = start, s_m = start + m h, ..., the last one
// at the end, so every instant t of the span lies within w = h / 2 (and a little) of some s_m. Over
// |t - s_m| <= w the relative SGP4 path of two members a and b stays within
//     1/2 (A_a + A_b) w^2 + 2 dv w
// of the straight line r + v (t - s_m) drawn from their states at s_m, where A bounds each one's
// acceleration and dv how far SGP4's velocity may differ from the rate of its positions. The
// search meets SGP4's own distances: at the scan's samples the ephemerides' stored states, between
// them the members' propagators. It is still granted the slack of reading the interpolated
// ephemerides, 1/2 km + 2 e per member (e its measured interpolation error), which keeps the test
// conservative for any source the search may read. So the search can only meet a distance under
// the threshold d near s_m if the straight line comes within
//     reach = d + 1/2 (A_a + A_b) w^2 + 2 dv w + 1 + 2 (e_a + e_b)
// somewhere in the window: that is the sieve's test (sieve_may_come_within with sieve_reach). The
// straight line cannot come within reach if |r| > reach + |v| w, and |v| <= |v_a| + |v_b| <= 2 V_m,
// V_m the highest speed of any member at s_m. Cells of size reach_max + 2 V_m w (reach_max the
// reach of the worst track against itself, no less than any pair's) therefore hold every pair the
// sieve could keep in neighbouring cells; the grid gives all of those, and the sieve decides. Each
// kept pair records the scan samples around s_m's window, and only those runs are searched.
namespace vorantis {
namespace {

// How far, in km, the fastest member moves between grid instants (unless the threshold is larger):
// cells stay a few hundred km wide, where a catalog of 20,000 low orbits has a handful of
// neighbours per member, while SGP4 is asked for few enough states.
constexpr double kTravelPerGridStep = 150.0;
constexpr double kShortestGridStep = 1.0;   // seconds
constexpr double kLongestGridStep = 600.0;  // seconds: the scan's own step
// States held at once: a block of instants for every member (48 bytes each).
constexpr std::size_t kStatesPerBlock = std::size_t{1} << 20;
// Members per libsaal call: cut by index, never by the pool, so the states do not depend on it.
constexpr std::size_t kMembersPerCall = 32;
// Slack on the windows for the rounding of day counts (relative, and seconds).
constexpr double kWindowSlack = 1e-9;
constexpr double kWindowSlackSeconds = 1e-3;

// A pair kept at one instant, with the run of scan samples around that instant's window.
struct Kept {
  uint32_t primary, secondary, first, last;
  auto operator<=>(const Kept&) const = default;
};

double grid_step_seconds(std::span<const ScreenedMember> members, double threshold) {
  double fastest = 0.0;
  for (const ScreenedMember& member : members)
    if (sieve_bounded(member.track)) fastest = std::max(fastest, member.track.fastest);
  const double step = std::max(kTravelPerGridStep, threshold) / fastest;
  // No speed known at all (or a NaN threshold) leaves the longest step; the step only sets the
  // cost, never what is found.
  if (!(step == step)) return kLongestGridStep;
  return std::clamp(step, kShortestGridStep, kLongestGridStep);
}

// The scan samples first..last that enclose [lo, hi] (day counts), within the scan.
SampleRun run_around(const CloseApproachScan& scan, double lo, double hi) {
  const auto index_near = [&](double t) {
    const double k = std::floor((t - scan.start) / kCloseApproachStep);
    return k <= 0.0 ? std::size_t{0} : std::min(scan.last, static_cast<std::size_t>(k));
  };
  std::size_t first = index_near(lo);
  while (first > 0 && scan.time(first) > lo) --first;
  while (first < scan.last && scan.time(first + 1) <= lo) ++first;
  std::size_t last = std::max(first, index_near(hi));
  while (last < scan.last && scan.time(last) < hi) ++last;
  while (last > first && scan.time(last - 1) >= hi) --last;
  return SampleRun{first, last};
}

// The instants of the grid: start + m h, the last one the end itself.
struct GridTimes {
  double start = 0.0;
  double end = 0.0;
  double step = 0.0;  // days
  std::size_t last = 0;
  double time(std::size_t m) const { return m >= last ? end : start + static_cast<double>(m) * step; }
};

GridTimes grid_times(const CloseApproachScan& scan, double step_days) {
  GridTimes grid{scan.start, scan.end, step_days, 0};
  if (scan.end > scan.start) grid.last = static_cast<std::size_t>(std::ceil((scan.end - scan.start) / step_days));
  // Rounding may leave the last regular instant at the end already.
  while (grid.last > 1 && !(grid.start + static_cast<double>(grid.last - 1) * step_days < grid.end)) --grid.last;
  return grid;
}

// Sorts the kept runs and joins those of one pair that touch (they share a sample, and every
// sample is searched once) or overlap. A pair that stays near for a long time, such as two members
// of a formation, keeps one run rather than one per instant.
void join_runs(std::vector<Kept>& kept, std::size_t from = 0) {
  const auto first = kept.begin() + static_cast<std::ptrdiff_t>(from);
  std::sort(first, kept.end());
  auto out = first;
  for (auto k = first; k != kept.end(); ++k) {
    if (out != first) {
      Kept& last = *(out - 1);
      if (last.primary == k->primary && last.secondary == k->secondary && k->first <= last.last) {
        last.last = std::max(last.last, k->last);
        continue;
      }
    }
    *out++ = *k;
  }
  kept.erase(out, kept.end());
}

std::vector<CandidatePair> candidate_pairs(std::vector<Kept>& kept) {
  join_runs(kept);
  std::vector<CandidatePair> pairs;
  for (const Kept& k : kept) {
    if (pairs.empty() || pairs.back().primary != k.primary || pairs.back().secondary != k.secondary)
      pairs.push_back(CandidatePair{k.primary, k.secondary, {}});
    pairs.back().runs.push_back(SampleRun{k.first, k.last});
  }
  return pairs;
}

}  // namespace

std::vector<CandidatePair> close_approach_candidates(std::span<const ScreenedMember> members,
                                                     const CloseApproachScan& scan, double threshold) {
  const std::size_t n = members.size();
  // No distance is below a threshold of 0 or less (nor below a NaN one): nothing can be reported.
  if (n < 2 || !(threshold > 0.0)) return {};

  // Members the grid cannot screen are searched against every other one.
  std::vector<char> everywhere(n, 0);
  SieveTrack worst;
  for (std::size_t i = 0; i < n; ++i) {
    const SieveTrack& track = members[i].track;
    if (!sieve_bounded(track)) {
      everywhere[i] = 1;
      continue;
    }
    worst.acceleration_bound = std::max(worst.acceleration_bound, track.acceleration_bound);
    worst.interpolation_error = std::max(worst.interpolation_error, track.interpolation_error);
  }

  const double step_seconds = grid_step_seconds(members, threshold);
  const GridTimes grid = grid_times(scan, step_seconds * kDaysPerSecond);
  const double window = 0.5 * step_seconds * (1.0 + kWindowSlack) + kWindowSlackSeconds;
  const double window_days = window * kDaysPerSecond;
  const double reach_max = sieve_reach(worst, worst, threshold, window);
  if (!std::isfinite(reach_max)) std::fill(everywhere.begin(), everywhere.end(), 1);

  std::vector<const InertialPropagator*> propagators(n);
  for (std::size_t i = 0; i < n; ++i) propagators[i] = members[i].propagator;

  const std::size_t per_block = std::max<std::size_t>(1, kStatesPerBlock / n);
  std::vector<EphemerisPoint> states;
  std::vector<double> times;
  std::vector<std::vector<Kept>> kept_at(std::min(per_block, grid.last + 1));
  std::vector<Kept> kept;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const EphemerisPoint nowhere{{nan, nan, nan}, {nan, nan, nan}};
  const bool screening = std::find(everywhere.begin(), everywhere.end(), 0) != everywhere.end();

  for (std::size_t block = 0; screening && block <= grid.last; block += per_block) {
    const std::size_t count = std::min(per_block, grid.last + 1 - block);
    times.resize(count);
    for (std::size_t b = 0; b < count; ++b) times[b] = grid.time(block + b);
    states.assign(count * n, nowhere);

    // Every member at every instant of the block, instant-major for the grid. Each call handles
    // its own members only, so each `everywhere` flag is written by one worker.
    const std::size_t calls = (n + kMembersPerCall - 1) / kMembersPerCall;
    vb::pool::parallel_for(calls, [&](std::size_t call) {
      const std::size_t first = call * kMembersPerCall;
      const std::size_t size = std::min(kMembersPerCall, n - first);
      const std::vector<std::optional<CartesianState>> found =
          inertial_propagators_states_at(std::span(propagators).subspan(first, size), times);
      for (std::size_t k = 0; k < size; ++k) {
        const std::size_t member = first + k;
        if (everywhere[member]) continue;
        for (std::size_t b = 0; b < count; ++b) {
          const std::optional<CartesianState>& state = found[k * count + b];
          if (!state) {
            everywhere[member] = 1;
            break;
          }
          states[b * n + member] = EphemerisPoint{as_array(state->position), as_array(state->velocity)};
        }
      }
    });

    vb::pool::parallel_for(count, [&](std::size_t b) {
      vb::cancellation::stop_point();
      thread_local ProximityGrid cells;
      thread_local std::vector<std::pair<uint32_t, uint32_t>> near;
      const std::span<const EphemerisPoint> at(states.data() + b * n, n);
      double fastest = 0.0;
      for (const EphemerisPoint& point : at) {
        const double speed = vector_length(point.velocity);
        if (speed > fastest) fastest = speed;  // a NaN speed (no state) is passed over
      }
      const double cell = (reach_max + 2.0 * fastest * window) * (1.0 + kWindowSlack) + 1e-6;
      cells.build(at, cell);
      near.clear();
      cells.near_pairs(near);
      const double t = times[b];
      const SampleRun run = run_around(scan, t - window_days, t + window_days);
      std::vector<Kept>& out = kept_at[b];
      out.clear();
      for (const auto& [i, j] : near) {
        const double reach = sieve_reach(members[i].track, members[j].track, threshold, window);
        if (sieve_may_come_within(at[i], at[j], window, reach))
          out.push_back(Kept{i, j, static_cast<uint32_t>(run.first), static_cast<uint32_t>(run.last)});
      }
    });
    const std::size_t before = kept.size();
    for (std::size_t b = 0; b < count; ++b) kept.insert(kept.end(), kept_at[b].begin(), kept_at[b].end());
    join_runs(kept, before);
  }

  const auto whole_scan = static_cast<uint32_t>(scan.last);
  for (std::size_t u = 0; u < n; ++u) {
    if (!everywhere[u]) continue;
    for (std::size_t j = 0; j < n; ++j)
      if (j != u && (!everywhere[j] || j > u))
        kept.push_back(Kept{static_cast<uint32_t>(std::min(u, j)), static_cast<uint32_t>(std::max(u, j)), 0, whole_scan});
  }
  return candidate_pairs(kept);
}

}  // namespace vorantis
