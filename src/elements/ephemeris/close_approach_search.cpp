#include "src/elements/ephemeris/close_approach_search.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "binding/vb/cancellation.hpp"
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

std::optional<Geometry> geometry_at(const Ephemeris& a, const Ephemeris& b, double t) {
  vb::Result<EphemerisPoint> pa = ext_eph_state_at(a.key, t);
  if (!pa.ok()) return std::nullopt;
  vb::Result<EphemerisPoint> pb = ext_eph_state_at(b.key, t);
  if (!pb.ok()) return std::nullopt;
  Geometry g;
  g.t = t;
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double dr = pa.value().position[k] - pb.value().position[k];
    const double dv = pa.value().velocity[k] - pb.value().velocity[k];
    r2 += dr * dr;
    g.closing += dr * dv;
  }
  g.distance = std::sqrt(r2);
  return g;
}

// The minimum between lo (closing) and hi (receding): Brent's root finder on r.v, inverse
// quadratic or secant steps kept inside the bracket and bisection whenever they do not shrink it
// fast enough. Straight-line (Newton) steps alone stall on slow and co-orbital pairs, whose
// relative acceleration is as large as their relative speed allows. The bracket keeps its closing
// end before its receding one, so the root found is a minimum, never a maximum. Absent when a
// state is missing.
std::optional<Geometry> refine_minimum(const Ephemeris& a, const Ephemeris& b, Geometry lo, Geometry hi) {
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
    std::optional<Geometry> g = geometry_at(a, b, origin + x_next * kDaysPerSecond);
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

}  // namespace

vb::Result<std::optional<CloseApproach>> ephemeris_get_close_approach(const Ephemeris& a, const Ephemeris& b,
                                                                      double distance_threshold) {
  using Found = std::optional<CloseApproach>;
  vb::Result<std::pair<double, double>> span = ext_eph_start_end(a.key);
  if (!span.ok()) vb::abort(span.error().message);
  const auto [start, end] = span.value();
  if (!(std::abs(start - end) < kSlack || end > start)) return Found();
  vb::Result<std::size_t> steps = sampling_point_count(start, end, kCloseApproachStep);
  if (!steps.ok()) return std::move(steps).error();

  // The samples, start and end included, are candidates themselves: a pair that is closest at an
  // end of the span (receding from the start, still closing at the end) has its minimum there.
  Closest closest;
  std::optional<Geometry> previous = geometry_at(a, b, start);
  if (!previous) return Found();
  closest.consider(*previous);
  // Scan times are formed from the start as the sample times of a ten-minute ephemeris are, so
  // over such ephemerides the scan reads stored states rather than interpolating between them.
  double t = start;
  for (double k = 1.0;; k += 1.0) {
    vb::cancellation::stop_point();
    double next_t = start + k * kCloseApproachStep;
    if (!(std::abs(next_t - end) < kSlack || end > next_t)) {
      // The last, shorter step reaches the end itself.
      if (!(end - t > kSlack)) break;
      next_t = end;
    }
    if (!(next_t > t)) break;
    std::optional<Geometry> next = geometry_at(a, b, next_t);
    if (!next) break;  // a state missing ends the scan; the best so far decides
    if (previous->closing < 0.0 && next->closing > 0.0) {
      // Refined inside the step wherever the straight-line estimate points: a missing state only
      // gives this candidate up.
      if (std::optional<Geometry> minimum = refine_minimum(a, b, *previous, *next)) closest.consider(*minimum);
    }
    closest.consider(*next);
    previous = next;
    t = next_t;
  }

  if (!closest.found() || !(distance_threshold > closest.best().distance)) return Found();
  return Found(CloseApproach{a.satellite_id, b.satellite_id, Epoch{closest.best().t, TimeSystem::UTC},
                             closest.best().distance});
}

}  // namespace vorantis
