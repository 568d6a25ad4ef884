#include "src/elements/ephemeris/close_approach_search.hpp"

#include <cmath>
#include <utility>

#include "binding/vb/cancellation.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

// Slack on the span's ends and the steps' boundaries (days).
constexpr double kSlack = 1e-10;
// A refined time is final once a Newton correction falls below this (seconds).
constexpr double kConvergedSeconds = 1e-6;
// Enough rounds for Newton from any start inside a step, and for bisection to shrink a ten-minute
// bracket below the day count's resolution.
constexpr int kMaxRounds = 60;

// Where B stands from A at one time: the distance and its rate's numerator r.v (km^2/s), whose
// change of sign from negative to positive brackets a minimum of the distance.
struct Geometry {
  double t = 0.0;
  double distance = 0.0;
  double closing = 0.0;   // dr . dv
  double speed2 = 0.0;    // |dv|^2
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
    g.speed2 += dv * dv;
  }
  g.distance = std::sqrt(r2);
  return g;
}

// The minimum between lo (closing) and hi (receding): Newton on r.v with |dv|^2 as its slope (the
// time of closest approach of straight-line motion), kept inside the bracket, which shrinks with
// every evaluation; a step that would leave it bisects instead. Absent when a state is missing.
std::optional<Geometry> refine_minimum(const Ephemeris& a, const Ephemeris& b, Geometry lo, Geometry hi) {
  Geometry current = lo;
  for (int round = 0; round < kMaxRounds; ++round) {
    double next = current.t;
    double correction_seconds = 0.0;
    if (current.speed2 > 0.0) {
      correction_seconds = -current.closing / current.speed2;
      next = current.t + correction_seconds * kDaysPerSecond;
    }
    const bool inside = next > lo.t && next < hi.t;
    if (inside && std::abs(correction_seconds) < kConvergedSeconds && round > 0) return current;
    if (!inside) {
      next = lo.t + 0.5 * (hi.t - lo.t);
      if (!(next > lo.t && next < hi.t)) break;  // the bracket is down to adjacent day counts
    }
    std::optional<Geometry> g = geometry_at(a, b, next);
    if (!g) return std::nullopt;
    current = *g;
    if (current.closing < 0.0)
      lo = current;
    else if (current.closing > 0.0)
      hi = current;
    else
      return current;
  }
  return lo.distance <= hi.distance ? lo : hi;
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
