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
// Allowance (km) for the interpolated states the search reads between samples, on top of the
// tracks' own measured interpolation errors, which count twice: they are measured at the middle of
// each step, near but not always at their largest.
constexpr double kInterpolationMargin = 1.0;
constexpr double kInterpolationErrorFactor = 2.0;

// Whether r + v t comes within `reach` km for some t in [-window, window] (seconds), worked out
// without a division; a NaN anywhere answers yes.
bool within_reach(const SampledState& a, const SampledState& b, double window, double reach) {
  double rr = 0.0, rv = 0.0, vv = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double r = b.point.position[k] - a.point.position[k];
    const double v = b.point.velocity[k] - a.point.velocity[k];
    rr += r * r;
    rv += r * v;
    vv += v * v;
  }
  const double reach2 = reach * reach;
  // The straight line's closest point lies inside the window: its squared distance is
  // rr - rv^2 / vv, compared here multiplied through by vv.
  if (vv > 0.0 && std::abs(rv) <= window * vv) return !(rr * vv - rv * rv >= reach2 * vv);
  // Otherwise the window's nearer end is the closest point.
  return !(rr - 2.0 * std::abs(rv) * window + vv * window * window >= reach2);
}

}  // namespace

SieveTrack sieve_track(std::vector<SampledState> nodes, std::optional<double> perigee_radius,
                       double interpolation_error) {
  double lowest = perigee_radius.value_or(std::numeric_limits<double>::infinity());
  for (const SampledState& node : nodes) {
    const auto& p = node.point.position;
    lowest = std::min(lowest, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
  }
  const double floor = lowest * kRadiusMargin;
  // A NaN or a non-positive floor makes the bound infinite, so nothing is sieved out.
  const double bound = floor > 0.0 ? kMuBound / (floor * floor) : std::numeric_limits<double>::infinity();
  return SieveTrack{std::move(nodes), bound, interpolation_error};
}

bool sieve_may_come_within(const SieveTrack& a, const SieveTrack& b, double threshold) {
  const std::size_t n = a.nodes.size();
  if (n < 2 || b.nodes.size() != n || a.nodes.front().ds50 != b.nodes.front().ds50 ||
      a.nodes.back().ds50 != b.nodes.back().ds50)
    return true;
  const double acceleration = a.acceleration_bound + b.acceleration_bound;
  const double margin =
      kInterpolationMargin + kInterpolationErrorFactor * (a.interpolation_error + b.interpolation_error);
  // Each sample answers for the time up to half-way to its neighbours: between two samples every
  // instant is within half a step of one of them. The window is the larger of the two halves.
  double gap_before = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double gap_after = i + 1 < n ? (a.nodes[i + 1].ds50 - a.nodes[i].ds50) * kSecondsPerDay : 0.0;
    const double window = 0.5 * std::max(gap_before, gap_after);
    gap_before = gap_after;
    const double reach = threshold + 0.5 * acceleration * window * window + margin;
    // Below zero no distance can come under the threshold (nor can a NaN threshold be beaten).
    if (!(reach > 0.0) && reach == reach) continue;
    if (within_reach(a.nodes[i], b.nodes[i], window, reach)) return true;
  }
  return false;
}

}  // namespace vorantis
