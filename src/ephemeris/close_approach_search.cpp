#include "src/ephemeris/close_approach_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "src/foundation/cancellation.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

// Slack on the span's ends and the steps' boundaries (days).
constexpr double kSlack = 1e-10;
// SGP4's velocities stray from the rate of its positions: by centimetres a second in a quiet orbit,
// some 1.5 m/s in a Molniya orbit, tens of m/s for a set whose drag brings it down within hours.
// Taking 0.1 km/s for each side, the root of r.v stands where the distance changes by under 0.2
// km/s. The distance being convex between that root and the minimum near it, within the three
// steps the minimum is placed in, the root lies less than this (km) above it: a root further above
// the threshold, or above the closest distance already met, cannot be reported, placed or not, and
// is left as it is. What is reported is the same as if every root were placed.
constexpr double kRelativeVelocityMismatch = 0.2;  // km/s
constexpr double kRootAboveMinimum = kRelativeVelocityMismatch * 3.0 * kCloseApproachStep * kSecondsPerDay;
// Samples a run is widened by on each side: a minimum placed from a candidate there may move one
// step along and lie inside the run, where the whole scan would meet it too.
constexpr std::size_t kRunMargin = 2;

class Closest {
 public:
  // Strictly closer only, so of equal distances the earlier stays; a NaN distance never counts.
  void consider(const PairGeometry& g) {
    if (!(g.distance == g.distance)) return;
    if (!found_ || g.distance < best_.distance) {
      best_ = g;
      found_ = true;
    }
  }
  bool found() const { return found_; }
  const PairGeometry& best() const { return best_; }

 private:
  PairGeometry best_;
  bool found_ = false;
};

// The runs widened by kRunMargin samples each side within the scan, those that then overlap or
// touch joined.
std::vector<SampleRun> widened_runs(const CloseApproachScan& scan, std::span<const SampleRun> runs) {
  std::vector<SampleRun> wide;
  wide.reserve(runs.size());
  for (const SampleRun& run : runs) {
    const SampleRun w{run.first > kRunMargin ? run.first - kRunMargin : 0, std::min(scan.last, run.last + kRunMargin)};
    if (!wide.empty() && w.first <= wide.back().last) {
      wide.back().last = std::max(wide.back().last, w.last);
    } else {
      wide.push_back(w);
    }
  }
  return wide;
}

// The minima the scan meets, in time order: in every step whose ends show r.v turning from
// closing to receding, its root, and from there (where it could still be reported) the distance's
// own minimum within the step and its neighbours; and every sample whose distance is no larger than its neighbours' (the ends of the
// span, or of the states there are, with their one neighbour), placed downhill from the sample
// unless a minimum found from a step beside it already lies within its neighbours. So no sample
// stands for a minimum while the distance still falls beside it. The neighbours of a run's
// samples are read outside it where need be, so a minimum inside a run is placed as the whole scan
// places it. A missing state ends the scan: inside A's span the ephemerides of one sampling always
// answer, so that only happens where the full scan would also stop, or where B's states end.
void scan_runs(const PairStates& states, const CloseApproachScan& scan, std::span<const SampleRun> runs,
               double distance_threshold, Closest& closest) {
  for (const SampleRun& run : widened_runs(scan, runs)) {
    std::optional<PairGeometry> before = run.first > 0 ? states.sample(scan.time(run.first - 1)) : std::nullopt;
    std::optional<PairGeometry> here = states.sample(scan.time(run.first));
    if (!here) return;
    // Where the minimum found from the step before this sample lies, if one was.
    std::optional<PairGeometry> from_step_before;
    for (std::size_t k = run.first; k <= run.last; ++k) {
      vb::cancellation::stop_point();
      std::optional<PairGeometry> after = k < scan.last ? states.sample(scan.time(k + 1)) : std::nullopt;
      const bool last_state = !after;
      const double lo_t = before ? before->t : here->t, hi_t = after ? after->t : here->t;
      std::optional<PairGeometry> from_step_after;
      if (after && k < run.last && here->closing < 0.0 && after->closing > 0.0) {
        // Refined inside the step and its neighbours wherever the root points: a missing state
        // only gives this candidate up.
        if (std::optional<PairGeometry> root = closing_root(states, *here, *after)) {
          from_step_after = root;
          const double to_beat = closest.found() ? std::min(distance_threshold, closest.best().distance)
                                                 : distance_threshold;
          if (root->distance - kRootAboveMinimum < to_beat) {
            // Only as far as both sides have samples: where B's states end, so does the search.
            const double reach_lo = before ? before->t : here->t;
            const double reach_hi =
                k + 2 <= scan.last && states.sample(scan.time(k + 2)) ? scan.time(k + 2) : after->t;
            from_step_after = distance_minimum(states, *root, reach_lo, reach_hi);
          }
        }
      }
      const bool lowest_here = (!before || here->distance <= before->distance) &&
                               (!after || here->distance <= after->distance);
      if (lowest_here) {
        const auto covers = [&](const std::optional<PairGeometry>& m) {
          return m && m->t >= lo_t && m->t <= hi_t && m->distance <= here->distance;
        };
        if (!covers(from_step_before) && !covers(from_step_after))
          closest.consider(distance_minimum(states, *here, lo_t, hi_t));
      }
      if (from_step_after) closest.consider(*from_step_after);
      if (last_state && k < scan.last) return;
      from_step_before = from_step_after;
      before = here;
      here = after;
      if (!here) break;
    }
  }
}

std::optional<CloseApproach> reported(const Ephemeris& a, const Ephemeris& b, const Closest& closest,
                                      double distance_threshold) {
  if (!closest.found() || !(distance_threshold > closest.best().distance)) return std::nullopt;
  return CloseApproach{a.satellite_id, b.satellite_id, Epoch{closest.best().t, TimeSystem::UTC},
                       closest.best().distance};
}

}  // namespace

// Formed from the start as the sample times of a ten-minute ephemeris are, so over such
// ephemerides the scan reads stored states rather than interpolating between them.
double CloseApproachScan::time(std::size_t k) const {
  return k > whole_steps ? end : start + static_cast<double>(k) * kCloseApproachStep;
}

vb::Result<std::optional<CloseApproachScan>> close_approach_scan(const Ephemeris& a) {
  using Found = std::optional<CloseApproachScan>;
  vb::Result<std::pair<double, double>> span = ext_eph_start_end(a.key);
  if (!span.ok()) vb::abort(span.error().message);
  const auto [start, end] = span.value();
  if (!(std::abs(start - end) < kSlack || end > start)) return Found();
  vb::Result<std::size_t> steps = sampling_point_count(start, end, kCloseApproachStep);
  if (!steps.ok()) return std::move(steps).error();
  // The samples are start + k x ten minutes while they lie before the end (within the slack), then
  // the end itself when the last of them falls short of it by more than the slack. The count is
  // settled on those very tests, so every time lies where the scan's own loop would put it.
  CloseApproachScan scan{start, end, 0, 0};
  const auto inside = [&](std::size_t k) {
    const double t = start + static_cast<double>(k) * kCloseApproachStep;
    return std::abs(t - end) < kSlack || end > t;
  };
  std::size_t k = static_cast<std::size_t>(std::max(0.0, std::floor((end - start) / kCloseApproachStep)));
  while (k > 0 && !inside(k)) --k;
  while (inside(k + 1)) ++k;
  scan.whole_steps = k;
  scan.last = end - scan.time(k) > kSlack ? k + 1 : k;
  return Found(scan);
}

std::optional<CloseApproach> ephemeris_close_approach_over_runs(const Ephemeris& a, const Ephemeris& b,
                                                                double distance_threshold,
                                                                const CloseApproachScan& scan,
                                                                std::span<const SampleRun> runs,
                                                                CloseApproachPropagators propagators) {
  Closest closest;
  scan_runs(PairStates(a, b, propagators), scan, runs, distance_threshold, closest);
  return reported(a, b, closest, distance_threshold);
}

vb::Result<std::optional<CloseApproach>> ephemeris_get_close_approach(const Ephemeris& a, const Ephemeris& b,
                                                                      double distance_threshold,
                                                                      CloseApproachPropagators propagators) {
  vb::Result<std::optional<CloseApproachScan>> scan = close_approach_scan(a);
  if (!scan.ok()) return std::move(scan).error();
  if (!scan.value()) return std::optional<CloseApproach>();
  // The samples, start and end included, are candidates themselves: a pair that is closest at an
  // end of the span (receding from the start, still closing at the end) has its minimum there.
  const SampleRun whole{0, scan.value()->last};
  return ephemeris_close_approach_over_runs(a, b, distance_threshold, *scan.value(), std::span(&whole, 1), propagators);
}

}  // namespace vorantis
