#include "src/ephemeris/close_approach_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

// Slack on the span's ends and the steps' boundaries (days).
constexpr double kSlack = 1e-10;
// A minimum is placed once its bracket is this narrow (seconds), or two day-count steps where the
// day count cannot resolve that.
constexpr double kConvergedSeconds = 1e-6;
// Interpolating steps that have not placed the minimum by then give way to plain bisection, which
// halves a ten-minute bracket to a microsecond in 30 more evaluations.
constexpr int kInterpolatingRounds = 100;
constexpr int kMaxRounds = kInterpolatingRounds + 64;

// Where B stands from A at one time: the distance and its rate's numerator r.v (km^2/s), whose
// change of sign from negative to positive brackets a minimum of the distance.
struct Geometry {
  double t = 0.0;
  double distance = 0.0;
  double closing = 0.0;   // dr . dv
};

using Vector = std::array<double, 3>;

Geometry geometry_between(double t, const Vector& position_a, const Vector& velocity_a, const Vector& position_b,
                          const Vector& velocity_b) {
  Geometry g;
  g.t = t;
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double dr = position_a[k] - position_b[k];
    const double dv = velocity_a[k] - velocity_b[k];
    r2 += dr * dr;
    g.closing += dr * dv;
  }
  g.distance = std::sqrt(r2);
  return g;
}

// The two sides' states: at the scan's samples the ephemerides' stored states, which are SGP4's;
// between them SGP4 again where both sides have a propagator, else the interpolation.
class PairStates {
 public:
  PairStates(const Ephemeris& a, const Ephemeris& b, CloseApproachPropagators propagators)
      : a_(a), b_(b), propagators_(propagators.a && propagators.b ? propagators : CloseApproachPropagators{}) {}

  std::optional<Geometry> sample(double t) const {
    vb::Result<EphemerisPoint> pa = ext_eph_state_at(a_.key, t);
    if (!pa.ok()) return std::nullopt;
    vb::Result<EphemerisPoint> pb = ext_eph_state_at(b_.key, t);
    if (!pb.ok()) return std::nullopt;
    return geometry_between(t, pa.value().position, pa.value().velocity, pb.value().position, pb.value().velocity);
  }

  std::optional<Geometry> between(double t) const {
    if (!propagators_.a) return sample(t);
    const Epoch epoch{t, TimeSystem::UTC};
    const std::optional<CartesianState> sa = propagators_.a->state_at(epoch);
    if (!sa) return std::nullopt;
    const std::optional<CartesianState> sb = propagators_.b->state_at(epoch);
    if (!sb) return std::nullopt;
    return geometry_between(t, as_array(sa->position), as_array(sa->velocity), as_array(sb->position),
                            as_array(sb->velocity));
  }

 private:
  const Ephemeris& a_;
  const Ephemeris& b_;
  CloseApproachPropagators propagators_;
};

// The minimum between lo (closing) and hi (receding): Brent's root finder on r.v, inverse
// quadratic or secant steps kept inside the bracket and bisection whenever they do not shrink it
// fast enough. Straight-line (Newton) steps alone stall on slow and co-orbital pairs, whose
// relative acceleration is as large as their relative speed allows. The bracket keeps its closing
// end before its receding one, so the root found is a minimum, never a maximum. Absent when a
// state is missing.
std::optional<Geometry> refine_minimum(const PairStates& states, Geometry lo, Geometry hi) {
  // Times in seconds from lo, snapped to what the day count can hold, so that the bracket the
  // finder reasons about is the one actually evaluated.
  const double origin = lo.t;
  const double resolution = 2.0 * (std::nextafter(origin, hi.t) - origin) * kSecondsPerDay;
  const double tolerance = std::max(kConvergedSeconds, resolution);
  Geometry previous = lo, best = hi, contra = lo;
  double x_prev = 0.0, x_best = (hi.t - origin) * kSecondsPerDay, x_contra = 0.0;
  double step = x_best, older_step = step;
  for (int round = 0; round < kMaxRounds; ++round) {
    // The contrapoint always holds the other sign; best is the end nearer the root.
    if (std::abs(contra.closing) < std::abs(best.closing)) {
      previous = best, x_prev = x_best;
      best = contra, x_best = x_contra;
      contra = previous, x_contra = x_prev;
    }
    const double tol = 0.5 * tolerance;
    const double half = 0.5 * (x_contra - x_best);
    if (std::abs(half) <= tol || best.closing == 0.0) return best;
    if (round < kInterpolatingRounds && std::abs(older_step) >= tol &&
        std::abs(previous.closing) > std::abs(best.closing)) {
      const double s = best.closing / previous.closing;
      double p, q;
      if (x_prev == x_contra) {  // secant
        p = 2.0 * half * s;
        q = 1.0 - s;
      } else {  // inverse quadratic
        const double qa = previous.closing / contra.closing, r = best.closing / contra.closing;
        p = s * (2.0 * half * qa * (qa - r) - (x_best - x_prev) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q; else p = -p;
      if (2.0 * p < std::min(3.0 * half * q - std::abs(tol * q), std::abs(older_step * q))) {
        older_step = step;
        step = p / q;
      } else {
        step = older_step = half;
      }
    } else {
      step = older_step = half;
    }
    previous = best, x_prev = x_best;
    const double x_next = x_best + (std::abs(step) > tol ? step : std::copysign(tol, half));
    std::optional<Geometry> g = states.between(origin + x_next * kDaysPerSecond);
    if (!g) return std::nullopt;
    best = *g;
    x_best = (best.t - origin) * kSecondsPerDay;
    if ((best.closing > 0.0) == (contra.closing > 0.0)) {
      contra = previous, x_contra = x_prev;
      step = older_step = x_best - x_prev;
    }
  }
  // Not reached: bisection alone closes any ten-minute bracket well within the rounds.
  return best;
}

class Closest {
 public:
  // Strictly closer only, so of equal distances the earlier stays; a NaN distance never counts.
  void consider(const Geometry& g) {
    if (!(g.distance == g.distance)) return;
    if (!found_ || g.distance < best_.distance) {
      best_ = g;
      found_ = true;
    }
  }
  bool found() const { return found_; }
  const Geometry& best() const { return best_; }

 private:
  Geometry best_;
  bool found_ = false;
};

// Each sample of the runs is considered once, in time order, and so is each minimum refined
// between neighbouring samples: the order in which the full scan meets them, so of equal
// distances the earlier stays here as there. A missing state ends the scan; inside A's span the
// ephemerides of one sampling always answer, so that only happens where the full scan would also
// stop.
void scan_runs(const PairStates& states, const CloseApproachScan& scan, std::span<const SampleRun> runs,
               Closest& closest) {
  for (const SampleRun& run : runs) {
    std::optional<Geometry> previous = states.sample(scan.time(run.first));
    if (!previous) return;
    closest.consider(*previous);
    for (std::size_t k = run.first + 1; k <= run.last; ++k) {
      vb::cancellation::stop_point();
      std::optional<Geometry> next = states.sample(scan.time(k));
      if (!next) return;
      if (previous->closing < 0.0 && next->closing > 0.0) {
        // Refined inside the step wherever the straight-line estimate points: a missing state only
        // gives this candidate up.
        if (std::optional<Geometry> minimum = refine_minimum(states, *previous, *next)) closest.consider(*minimum);
      }
      closest.consider(*next);
      previous = next;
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
  vb::Result<std::pair<double, double>> span = ext_eph_start_end(a.key);
  if (!span.ok()) vb::abort(span.error().message);
  return close_approach_scan_between(span.value().first, span.value().second);
}

vb::Result<std::optional<CloseApproachScan>> close_approach_scan_between(double start, double end) {
  using Found = std::optional<CloseApproachScan>;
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
  scan_runs(PairStates(a, b, propagators), scan, runs, closest);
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
