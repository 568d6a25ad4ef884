#include "src/ephemeris/close_approach_sieve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorantis {
namespace {

// A little above the Earth's gravitational parameter (km^3/s^2), with room for the J2 and drag
// accelerations SGP4 adds on top of the central one.
constexpr double kMuBound = 398600.8 * 1.01;
// The lowest radius reached is taken 2% below what samples and mean elements show (some 140 km in
// low orbit, ten times what SGP4's short-period terms move the radius).
constexpr double kRadiusMargin = 0.98;
// Allowance (km) for the interpolated states the search reads between samples, on top of the
// tracks' own measured interpolation errors, which count twice: they are measured at the middle of
// each step, near but not always at their largest.
constexpr double kInterpolationMargin = 1.0;
constexpr double kInterpolationErrorFactor = 2.0;
// SGP4's velocities are not exactly the rate of its positions: up to some 1.5 m/s apart for a
// Molniya orbit, 0.15 m/s in low orbit. The straight line from a state drifts by at most this much
// (km/s) per track from the path's own tangent.
constexpr double kVelocityMismatch = 0.01;

}  // namespace

SieveTrack sieve_track(const std::vector<SampledState>& nodes, std::optional<double> perigee_radius,
                       double interpolation_error) {
  double lowest = perigee_radius.value_or(std::numeric_limits<double>::infinity());
  double fastest = 0.0, farthest = 0.0;
  for (const SampledState& node : nodes) {
    const double radius = vector_length(node.point.position);
    lowest = std::min(lowest, radius);
    farthest = std::max(farthest, radius);
    fastest = std::max(fastest, vector_length(node.point.velocity));
  }
  const double floor = lowest * kRadiusMargin;
  // A NaN or a non-positive floor makes the bound infinite, and the track unbounded.
  const double bound = floor > 0.0 ? kMuBound / (floor * floor) : std::numeric_limits<double>::infinity();
  return SieveTrack{bound, interpolation_error, fastest, farthest};
}

bool sieve_bounded(const SieveTrack& track) {
  return std::isfinite(track.acceleration_bound) && std::isfinite(track.interpolation_error) &&
         track.interpolation_error >= 0.0;
}

double sieve_slack(const SieveTrack& track, double window) {
  const double bend = 0.5 * track.acceleration_bound * window * window;
  const double drift = kVelocityMismatch * window;
  const double interpolation = 0.5 * kInterpolationMargin + kInterpolationErrorFactor * track.interpolation_error;
  return bend + drift + interpolation;
}

double sieve_reach(const SieveTrack& a, const SieveTrack& b, double threshold, double window) {
  return threshold + sieve_slack(a, window) + sieve_slack(b, window);
}

bool sieve_may_come_within(const EphemerisPoint& a, const EphemerisPoint& b, double window, double reach) {
  double rr = 0.0, rv = 0.0, vv = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double r = b.position[k] - a.position[k];
    const double v = b.velocity[k] - a.velocity[k];
    rr += r * r;
    rv += r * v;
    vv += v * v;
  }
  // Below zero no distance can come within reach (nor can a NaN reach be met).
  if (!(reach > 0.0) && reach == reach) return false;
  const double reach2 = reach * reach;
  // The straight line's closest point lies inside the window: its squared distance is
  // rr - rv^2 / vv, compared here multiplied through by vv, without a division.
  if (vv > 0.0 && std::abs(rv) <= window * vv) return !(rr * vv - rv * rv >= reach2 * vv);
  // Otherwise the window's nearer end is the closest point.
  return !(rr - 2.0 * std::abs(rv) * window + vv * window * window >= reach2);
}

}  // namespace vorantis
