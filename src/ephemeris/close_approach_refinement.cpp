#include "src/ephemeris/close_approach_refinement.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

// A minimum is placed once its bracket is this narrow (seconds), or two day-count steps where the
// day count cannot resolve that.
constexpr double kConvergedSeconds = 1e-6;
// Interpolating steps that have not placed the root by then give way to plain bisection, which
// halves a ten-minute bracket to a microsecond in 30 more evaluations.
constexpr int kInterpolatingRounds = 100;
constexpr int kMaxRounds = kInterpolatingRounds + 64;
// The probes beside a seed stand where straight-line motion would raise the distance by a
// centimetre (km); a drop the parabola through them shows below a tenth of a millimetre (km) is
// no drop: the seed stands.
constexpr double kProbeRise = 1e-5;
constexpr double kNegligibleDrop = 1e-7;
// Golden-section fraction, and the growth of the steps that walk downhill to a bracket.
constexpr double kGolden = 0.3819660112501051;
constexpr double kBracketGrowth = 1.618033988749895;
constexpr int kMaxWalkSteps = 80;
constexpr int kMaxMinimiserRounds = 200;

using Vector = std::array<double, 3>;

PairGeometry geometry_between(double t, const Vector& position_a, const Vector& velocity_a,
                              const Vector& position_b, const Vector& velocity_b) {
  PairGeometry g;
  g.t = t;
  double r2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double dr = position_a[k] - position_b[k];
    const double dv = velocity_a[k] - velocity_b[k];
    r2 += dr * dr;
    g.closing += dr * dv;
    g.speed2 += dv * dv;
  }
  g.distance = std::sqrt(r2);
  return g;
}

// Seconds from an origin, snapped to what the day count holds, so that the points a search
// reasons about are the ones actually evaluated.
class SecondsAxis {
 public:
  SecondsAxis(const PairStates& states, double origin) : states_(states), origin_(origin) {}
  double seconds(double t) const { return (t - origin_) * kSecondsPerDay; }
  double day(double x) const { return origin_ + x * kDaysPerSecond; }
  std::optional<PairGeometry> at(double x) const { return states_.between(day(x)); }

 private:
  const PairStates& states_;
  double origin_;
};

double tolerance_near(double t, double towards) {
  const double resolution = 2.0 * std::abs(std::nextafter(t, towards) - t) * kSecondsPerDay;
  return std::max(kConvergedSeconds, resolution);
}

// How far beside the seed to look: where straight-line motion past the minimum raises the distance
// by kProbeRise, held inside the bracket and above the resolution.
double probe_seconds(const PairGeometry& seed, double width, double tolerance) {
  const double h = std::sqrt(2.0 * seed.distance * kProbeRise / seed.speed2);
  const double widest = 0.25 * width;
  if (!(h < widest)) return std::max(widest, tolerance);  // NaN and infinity included
  return std::max(h, tolerance);
}

// The drop below f0 of the parabola through (xl, fl), (0, f0), (xr, fr), xl < 0 < xr, with f0 no
// higher than either side; none where the three are level (the distance of an object to itself).
double parabola_drop(double xl, double fl, double f0, double xr, double fr) {
  const double left_slope = (f0 - fl) / (0.0 - xl);
  const double curvature = ((fr - f0) / xr - left_slope) / (xr - xl);
  if (!(curvature > 0.0)) return 0.0;
  const double slope = left_slope - curvature * xl;  // at 0
  return slope * slope / (4.0 * curvature);
}

struct Point {
  double x = 0.0;
  PairGeometry g;
};

// Brent's minimiser over [a, b] from the three best points met so far (x the lowest), by parabolic
// steps where they shrink the bracket fast enough and golden-section steps otherwise.
PairGeometry brent_minimum(const SecondsAxis& axis, double a, double b, Point x, Point w, Point v,
                           double tolerance) {
  double step = 0.0, older = b - a;
  for (int round = 0; round < kMaxMinimiserRounds; ++round) {
    const double middle = 0.5 * (a + b);
    if (std::abs(x.x - middle) <= 2.0 * tolerance - 0.5 * (b - a)) break;
    bool parabolic = false;
    if (std::abs(older) > tolerance) {
      const double r = (x.x - w.x) * (x.g.distance - v.g.distance);
      double q = (x.x - v.x) * (x.g.distance - w.g.distance);
      double p = (x.x - v.x) * q - (x.x - w.x) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p; else q = -q;
      if (std::abs(p) < std::abs(0.5 * q * older) && p > q * (a - x.x) && p < q * (b - x.x)) {
        older = step;
        step = p / q;
        const double u = x.x + step;
        if (u - a < 2.0 * tolerance || b - u < 2.0 * tolerance) step = x.x < middle ? tolerance : -tolerance;
        parabolic = true;
      }
    }
    if (!parabolic) {
      older = (x.x < middle ? b : a) - x.x;
      step = kGolden * older;
    }
    const double target = x.x + (std::abs(step) >= tolerance ? step : std::copysign(tolerance, step));
    const std::optional<PairGeometry> found = axis.at(target);
    if (!found) break;
    const Point u{axis.seconds(found->t), *found};
    if (u.g.distance <= x.g.distance) {
      (u.x < x.x ? b : a) = x.x;
      v = w, w = x, x = u;
    } else {
      (u.x < x.x ? a : b) = u.x;
      if (u.g.distance <= w.g.distance || w.x == x.x) {
        v = w, w = u;
      } else if (u.g.distance <= v.g.distance || v.x == x.x || v.x == w.x) {
        v = u;
      }
    }
  }
  return x.g;
}

}  // namespace

PairStates::PairStates(const Ephemeris& a, const Ephemeris& b, CloseApproachPropagators propagators)
    : a_(a), b_(b), propagators_(propagators.a && propagators.b ? propagators : CloseApproachPropagators{}) {}

std::optional<PairGeometry> PairStates::sample(double t) const {
  vb::Result<EphemerisPoint> pa = ext_eph_state_at(a_.key, t);
  if (!pa.ok()) return std::nullopt;
  vb::Result<EphemerisPoint> pb = ext_eph_state_at(b_.key, t);
  if (!pb.ok()) return std::nullopt;
  return geometry_between(t, pa.value().position, pa.value().velocity, pb.value().position, pb.value().velocity);
}

std::optional<PairGeometry> PairStates::between(double t) const {
  if (!propagators_.a) return sample(t);
  const Epoch epoch{t, TimeSystem::UTC};
  const std::optional<CartesianState> sa = propagators_.a->state_at(epoch);
  if (!sa) return std::nullopt;
  const std::optional<CartesianState> sb = propagators_.b->state_at(epoch);
  if (!sb) return std::nullopt;
  return geometry_between(t, as_array(sa->position), as_array(sa->velocity), as_array(sb->position),
                          as_array(sb->velocity));
}

// Brent's root finder on r.v, inverse quadratic or secant steps kept inside the bracket and
// bisection whenever they do not shrink it fast enough. Straight-line (Newton) steps alone stall
// on slow and co-orbital pairs, whose relative acceleration is as large as their relative speed
// allows. The bracket keeps its closing end before its receding one, so the root found is a
// minimum, never a maximum.
std::optional<PairGeometry> closing_root(const PairStates& states, const PairGeometry& lo, const PairGeometry& hi) {
  const SecondsAxis axis(states, lo.t);
  const double tolerance = tolerance_near(lo.t, hi.t);
  PairGeometry previous = lo, best = hi, contra = lo;
  double x_prev = 0.0, x_best = axis.seconds(hi.t), x_contra = 0.0;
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
    std::optional<PairGeometry> g = axis.at(x_next);
    if (!g) return std::nullopt;
    best = *g;
    x_best = axis.seconds(best.t);
    if ((best.closing > 0.0) == (contra.closing > 0.0)) {
      contra = previous, x_contra = x_prev;
      step = older_step = x_best - x_prev;
    }
  }
  // Not reached: bisection alone closes any ten-minute bracket well within the rounds.
  return best;
}

PairGeometry distance_minimum(const PairStates& states, const PairGeometry& seed, double lo_t, double hi_t) {
  const SecondsAxis axis(states, seed.t);
  const double lo = std::min(0.0, axis.seconds(lo_t)), hi = std::max(0.0, axis.seconds(hi_t));
  if (!(hi > lo)) return seed;
  const double tolerance = tolerance_near(seed.t, hi_t > seed.t ? hi_t : lo_t);
  const double h = probe_seconds(seed, hi - lo, tolerance);
  const Point centre{0.0, seed};
  std::optional<Point> left, right;
  if (lo < 0.0) {
    const std::optional<PairGeometry> g = axis.at(std::max(lo, -h));
    if (!g) return seed;
    left = Point{axis.seconds(g->t), *g};
  }
  if (hi > 0.0) {
    const std::optional<PairGeometry> g = axis.at(std::min(hi, h));
    if (!g) return seed;
    right = Point{axis.seconds(g->t), *g};
  }
  const bool left_lower = left && left->g.distance < seed.distance;
  const bool right_lower = right && right->g.distance < seed.distance;
  if (!left_lower && !right_lower) {
    // At an end of the bracket, nothing lower beside the seed is the end's own minimum.
    if (!left || !right) return seed;
    if (parabola_drop(left->x, left->g.distance, seed.distance, right->x, right->g.distance) <= kNegligibleDrop)
      return seed;
    return brent_minimum(axis, left->x, right->x, centre, left->g.distance < right->g.distance ? *left : *right,
                         left->g.distance < right->g.distance ? *right : *left, tolerance);
  }
  // Downhill: walk with growing steps towards the lower side until the distance rises again, or the
  // bracket's end is reached still falling (that end is then the lowest point of the bracket).
  const bool rightwards = right_lower && (!left_lower || right->g.distance <= left->g.distance);
  Point behind = centre, here = rightwards ? *right : *left;
  const double bound = rightwards ? hi : lo;
  for (int walk = 0; walk < kMaxWalkSteps; ++walk) {
    if (here.x == bound) return here.g;
    double next_x = here.x + kBracketGrowth * (here.x - behind.x);
    next_x = rightwards ? std::min(next_x, bound) : std::max(next_x, bound);
    const std::optional<PairGeometry> g = axis.at(next_x);
    if (!g) return here.g;
    const Point ahead{axis.seconds(g->t), *g};
    if (ahead.g.distance >= here.g.distance) {
      const double a = std::min(behind.x, ahead.x), b = std::max(behind.x, ahead.x);
      const bool behind_lower = behind.g.distance < ahead.g.distance;
      return brent_minimum(axis, a, b, here, behind_lower ? behind : ahead, behind_lower ? ahead : behind, tolerance);
    }
    behind = here;
    here = ahead;
  }
  return here.g;
}

}  // namespace vorantis
