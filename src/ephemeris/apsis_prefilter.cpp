#include "src/ephemeris/apsis_prefilter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

constexpr double kMu = 398600.8;           // km^3/s^2, the gravitational parameter of SGP4's WGS-72
constexpr double kEarthRadius = 6378.135;  // km
constexpr double kJ2 = 1.082616e-3;
// The largest perturbing acceleration SGP4 shows at a radius r in low orbits is the J2 one over
// the pole, 3 J2 mu Re^2 / r^4, to within 1%; J3, J4 and drag add tenths of a percent. Half as much
// again keeps clear of them. Higher up, where J2 has faded, the deep-space theory's resonance and
// third-body terms act as up to 1e-6 km/s^2 (seen near geostationary radius); the floor is ten
// times that.
constexpr double kPerturbationScale = 1.5 * 3.0 * kJ2 * kMu * kEarthRadius * kEarthRadius;
constexpr double kPerturbationFloor = 1e-5;  // km/s^2
// The radius at which the acceleration bound is first taken sits this far under the arc's lowest.
constexpr double kLowRadiusFactor = 0.99;
constexpr int kLowRadiusRounds = 4;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

const RadiusBounds kUnlimited{};

// Whether [lo, hi] holds phase + 2 pi k for some integer k.
bool holds_phase(double lo, double hi, double phase) {
  return std::ceil((lo - phase) / kTwoPi) * kTwoPi + phase <= hi;
}

// The eccentric anomaly at mean anomaly m: Newton's method kept inside [m - e, m + e], which holds
// the root since E - m = e sin E, bisecting wherever a step would leave it.
double eccentric_anomaly(double m, double e) {
  double lo = m - e, hi = m + e;
  double x = e > 0.8 ? m + (std::sin(m) >= 0.0 ? 0.85 : -0.85) * e : m + e * std::sin(m);
  const double resolution = 1e-15 * std::max(1.0, std::abs(m));
  for (int i = 0; i < 64; ++i) {
    const double g = x - e * std::sin(x) - m;
    if (std::abs(g) <= resolution) break;
    (g < 0.0 ? lo : hi) = x;
    double next = x - g / (1.0 - e * std::cos(x));
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const bool settled = std::abs(next - x) <= resolution;
    x = next;
    if (settled) break;
  }
  return x;
}

// The radii a sampled object reaches from `before` seconds ahead of its sample to `after` seconds
// past it. The two-body orbit through the sample gives the arc, from the eccentric anomalies at
// the two ends of its span of mean anomaly. The true path strays from the two-body one by at most
// A (cosh(w t) - 1) / w^2 after t seconds, for perturbations up to A and gravity gradients up to
// w^2 = 2 mu / r^3.
// With `whole_orbit` the arc is taken to be the whole ellipse, which costs no anomalies and is
// looser only by the part of the orbit the arc does not reach.
RadiusBounds arc_radius_bounds(const SampledState& sample, double before, double after, bool whole_orbit) {
  const auto& r = sample.point.position;
  const auto& v = sample.point.velocity;
  const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const double rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  const double inverse_a = 2.0 / radius - v2 / kMu;
  if (!(inverse_a > 0.0) || !std::isfinite(inverse_a)) return kUnlimited;
  const double a = 1.0 / inverse_a;
  const double e_cos = 1.0 - radius / a, e_sin = rv / std::sqrt(kMu * a);
  const double e = std::hypot(e_cos, e_sin);
  if (!(e < 1.0)) return kUnlimited;

  double lowest = a * (1.0 - e), highest = a * (1.0 + e);
  const double n = std::sqrt(kMu / (a * a * a));
  if (!whole_orbit && n * (before + after) < kTwoPi) {
    const double anomaly = std::atan2(e_sin, e_cos);
    const double mean_anomaly = anomaly - e * std::sin(anomaly);
    const double first = eccentric_anomaly(mean_anomaly - n * before, e);
    const double last = eccentric_anomaly(mean_anomaly + n * after, e);
    const auto radius_at = [&](double anomaly_at) { return a * (1.0 - e * std::cos(anomaly_at)); };
    if (!holds_phase(first, last, 0.0)) lowest = std::min(radius_at(first), radius_at(last));
    if (!holds_phase(first, last, std::numbers::pi)) highest = std::max(radius_at(first), radius_at(last));
  }

  // The accelerations are bounded at a radius below any the path can reach, which depends on the
  // stray itself: a few rounds settle it, and a radius that does not settle bounds nothing.
  const double t = std::max(before, after);
  double low = kLowRadiusFactor * lowest;
  for (int round = 0; round < kLowRadiusRounds; ++round) {
    if (!(low > 0.0)) return kUnlimited;
    const double acceleration = kPerturbationFloor + kPerturbationScale / (low * low * low * low);
    const double w = std::sqrt(2.0 * kMu / (low * low * low));
    const double stray = acceleration * (std::cosh(w * t) - 1.0) / (w * w);
    const RadiusBounds bounds{lowest - stray, highest + stray};
    if (!std::isfinite(bounds.lowest) || !std::isfinite(bounds.highest)) return kUnlimited;
    if (bounds.lowest >= low) return bounds;
    low = lowest - 2.0 * stray;
  }
  return kUnlimited;
}

}  // namespace

RadiusBounds SampledRadiusBounds::merged(const RadiusBounds& arc) const {
  if (!(arc.lowest <= arc.highest)) return kUnlimited;
  return {std::min(so_far_.lowest, arc.lowest), std::max(so_far_.highest, arc.highest)};
}

void SampledRadiusBounds::add(const SampledState& node) {
  if (last_) {
    // Every instant between two samples is within half their gap of one of them.
    const double gap = (node.ds50 - last_->ds50) * kSecondsPerDay;
    so_far_ = merged(arc_radius_bounds(*last_, 0.5 * gap_before_, 0.5 * gap, whole_orbits_));
    gap_before_ = gap;
  }
  last_ = node;
}

RadiusBounds SampledRadiusBounds::bounds() const {
  if (!last_) return kUnlimited;
  return merged(arc_radius_bounds(*last_, 0.5 * gap_before_, 0.0, whole_orbits_));
}

RadiusBounds sampled_radius_bounds(std::span<const SampledState> nodes) {
  SampledRadiusBounds bounds;
  for (const SampledState& node : nodes) bounds.add(node);
  return bounds.bounds();
}

ApsisPrefilter apsis_prefilter(const RadiusBounds& a, const RadiusBounds& b, double d) {
  if (b.lowest - d > a.highest || b.lowest > a.highest + d) return ApsisPrefilter::Reject;
  if (a.lowest - d > b.highest || a.lowest > b.highest + d) return ApsisPrefilter::Reject;
  return ApsisPrefilter::Pass;
}

}  // namespace vorantis
