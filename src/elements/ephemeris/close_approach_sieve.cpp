#include "src/elements/ephemeris/close_approach_sieve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

// A little above the Earth's gravitational parameter (km^3/s^2), with room for the J2 and drag
// accelerations SGP4 adds on top of the central one.
constexpr double kMuBound = 398600.8 * 1.01;
// The lowest radius reached is taken 2% below what samples and mean elements show.
constexpr double kRadiusMargin = 0.98;
// What the interpolated states the search reads between samples may add to the straight-line
// estimate (km).
constexpr double kInterpolationMargin = 1.0;

struct Relative {
  double r[3];
  double v[3];
};

Relative relative_at(const SampledState& a, const SampledState& b) {
  Relative rel;
  for (int k = 0; k < 3; ++k) {
    rel.r[k] = b.point.position[k] - a.point.position[k];
    rel.v[k] = b.point.velocity[k] - a.point.velocity[k];
  }
  return rel;
}

// The squared least distance of r + v t over t in [0, reach] (seconds); `direction` -1 runs
// backwards in time.
double least_distance_squared(const Relative& rel, double direction, double reach) {
  double rv = 0.0, vv = 0.0;
  for (int k = 0; k < 3; ++k) {
    rv += rel.r[k] * rel.v[k] * direction;
    vv += rel.v[k] * rel.v[k];
  }
  const double t = vv > 0.0 ? std::clamp(-rv / vv, 0.0, reach) : 0.0;
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = rel.r[k] + rel.v[k] * direction * t;
    d2 += d * d;
  }
  return d2;
}

}  // namespace

SieveTrack sieve_track(std::vector<SampledState> nodes, std::optional<double> perigee_radius) {
  double lowest = perigee_radius.value_or(std::numeric_limits<double>::infinity());
  for (const SampledState& node : nodes) {
    const auto& p = node.point.position;
    lowest = std::min(lowest, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  }
  const double floor = lowest * kRadiusMargin;
  // A NaN or a non-positive floor makes the bound infinite, so nothing is sieved out.
  const double bound = floor > 0.0 ? kMuBound / (floor * floor) : std::numeric_limits<double>::infinity();
  return SieveTrack{std::move(nodes), bound};
}

bool sieve_may_come_within(const SieveTrack& a, const SieveTrack& b, double threshold) {
  const std::size_t n = a.nodes.size();
  if (n < 2 || b.nodes.size() != n || a.nodes.front().ds50 != b.nodes.front().ds50 ||
      a.nodes.back().ds50 != b.nodes.back().ds50)
    return true;
  const double acceleration = a.acceleration_bound + b.acceleration_bound;
  Relative previous = relative_at(a.nodes[0], b.nodes[0]);
  for (std::size_t i = 1; i < n; ++i) {
    const Relative next = relative_at(a.nodes[i], b.nodes[i]);
    const double half_step = (a.nodes[i].ds50 - a.nodes[i - 1].ds50) * kSecondsPerDay * 0.5;
    const double reach = threshold + 0.5 * acceleration * half_step * half_step + kInterpolationMargin;
    // Below zero no distance can come under the threshold (nor can a NaN threshold be beaten).
    if (reach > 0.0 || reach != reach) {
      const double reach2 = reach * reach;
      if (!(least_distance_squared(previous, 1.0, half_step) >= reach2)) return true;
      if (!(least_distance_squared(next, -1.0, half_step) >= reach2)) return true;
    }
    previous = next;
  }
  return false;
}

}  // namespace vorantis
