// The radius bounds behind the close-approach prefilters: they must hold every radius an object
// reaches between its samples, not only at them, and still be tight enough to set pairs aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "src/ephemeris/apsis_prefilter.hpp"

namespace {

using vorantis::ApsisPrefilter;
using vorantis::RadiusBounds;
using vorantis::SampledRadiusBounds;
using vorantis::SampledState;
using vorantis::apsis_prefilter;
using vorantis::sampled_radius_bounds;

// Earth's gravitational parameter in km^3/s^2, shared by the two-body orbits and the oblate
// integration below.
constexpr double kMu = 398600.8;

// A two-body orbit in its own plane, mean anomaly 0 at t = 0.
struct Orbit {
  // Semi-major axis in km and eccentricity.
  double a, e;

  double mean_motion() const { return std::sqrt(kMu / (a * a * a)); }

  // Solves Kepler's equation E - e sin E = M by a fixed 100 Newton steps. The start at pi for e >
  // 0.8 avoids the poor convergence from E = M on very eccentric orbits. M is not wrapped to one
  // revolution, so E keeps growing with t and sin/cos absorb the wrap.
  double eccentric_anomaly(double t) const {
    const double m = mean_motion() * t;
    double ecc = e > 0.8 ? std::numbers::pi : m;
    for (int i = 0; i < 100; ++i) ecc -= (ecc - e * std::sin(ecc) - m) / (1.0 - e * std::cos(ecc));
    return ecc;
  }

  double radius(double t) const { return a * (1.0 - e * std::cos(eccentric_anomaly(t))); }

  // Perifocal position with the focus at the origin (x = a(cos E - e), y = b sin E), and velocity
  // from dE/dt = n / (1 - e cos E). Each second of t adds 1/86400 day to the ds50 stamp.
  SampledState state(double t) const {
    const double ecc = eccentric_anomaly(t);
    const double b = a * std::sqrt(1.0 - e * e);
    const double rate = mean_motion() / (1.0 - e * std::cos(ecc));
    SampledState s;
    s.ds50 = 25000.0 + t / 86400.0;
    s.point.position = {a * (std::cos(ecc) - e), b * std::sin(ecc), 0.0};
    s.point.velocity = {-a * std::sin(ecc) * rate, b * std::cos(ecc) * rate, 0.0};
    return s;
  }

  // Always ends with a sample exactly at `to`, so the last gap may be short: from 300 to 2900 at
  // 600 gives 300, 900, 1500, 2100, 2700, 2900.
  std::vector<SampledState> samples(double from, double to, double step) const {
    std::vector<SampledState> out;
    for (double t = from; t < to; t += step) out.push_back(state(t));
    out.push_back(state(to));
    return out;
  }
};

struct Case {
  const char* name;
  Orbit orbit;
  double from, to;  // seconds after perigee
};

class RadiusBoundsOfOrbits : public testing::TestWithParam<Case> {};

// The true extremes come from the radius every second, and the bounds from 600 s and 1800 s
// samples. The 5 km tightness check is made only at the denser step.
TEST_P(RadiusBoundsOfOrbits, HoldEveryRadiusBetweenTheSamplesAndLittleMore) {
  const Case& c = GetParam();
  double lowest = std::numeric_limits<double>::infinity(), highest = 0.0;
  for (double t = c.from; t <= c.to; t += 1.0) {
    lowest = std::min(lowest, c.orbit.radius(t));
    highest = std::max(highest, c.orbit.radius(t));
  }
  for (double step : {600.0, 1800.0}) {
    const std::vector<SampledState> samples = c.orbit.samples(c.from, c.to, step);
    const RadiusBounds bounds = sampled_radius_bounds(samples);
    EXPECT_LE(bounds.lowest, lowest) << step;
    EXPECT_GE(bounds.highest, highest) << step;
    // Whole ellipses hold at least the perigee and apogee of the orbit.
    SampledRadiusBounds whole(true);
    for (const SampledState& sample : samples) whole.add(sample);
    EXPECT_LE(whole.bounds().lowest, c.orbit.a * (1.0 - c.orbit.e)) << step;
    EXPECT_GE(whole.bounds().highest, c.orbit.a * (1.0 + c.orbit.e)) << step;
    // The widening for perturbations (an orbit that has none here) costs a few km in a low orbit
    // at ten-minute samples, and less higher up.
    if (step == 600.0) {
      EXPECT_GT(bounds.lowest, lowest - 5.0) << step;
      EXPECT_LT(bounds.highest, highest + 5.0) << step;
    }
  }
}

// Near-circular low and geostationary orbits, plus highly eccentric ones over a day and over
// windows near perigee or apogee, so the extremes fall both at and between samples. Each case's
// name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Orbits, RadiusBoundsOfOrbits,
    testing::Values(Case{"low", {6800.0, 0.001}, 0.0, 86400.0},
                    Case{"low_half_revolution", {6800.0, 0.001}, 300.0, 2900.0},
                    Case{"molniya_day", {26600.0, 0.74}, 0.0, 86400.0},
                    Case{"molniya_after_perigee", {26600.0, 0.74}, 200.0, 2600.0},
                    Case{"molniya_around_apogee", {26600.0, 0.74}, 18000.0, 25000.0},
                    Case{"transfer_orbit", {24400.0, 0.73}, 1000.0, 40000.0},
                    Case{"geostationary", {42164.0, 0.0002}, 0.0, 86400.0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A low orbit under the Earth's oblateness, integrated every second (RK4): the samples' two-body
// arcs alone miss its radii by up to a km between ten-minute samples.
std::vector<std::pair<SampledState, double>> oblate_track(double inclination_deg, double seconds) {
  // Earth's equatorial radius in km and its J2 coefficient.
  constexpr double kRe = 6378.135, kJ2 = 1.082616e-3;
  using V = std::array<double, 6>;
  // Two-body acceleration scaled by the J2 terms: x and y get 1 + k(1 - 5z^2/r^2), z gets 1 + k(3
  // - 5z^2/r^2), with k = 1.5 J2 (Re/r)^2.
  const auto derivative = [&](const V& s) {
    const double r2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2], r = std::sqrt(r2);
    const double z2 = s[2] * s[2] / r2, k = 1.5 * kJ2 * kRe * kRe / r2;
    const double f = -kMu / (r2 * r);
    return V{s[3], s[4], s[5], f * s[0] * (1.0 + k * (1.0 - 5.0 * z2)), f * s[1] * (1.0 + k * (1.0 - 5.0 * z2)),
             f * s[2] * (1.0 + k * (3.0 - 5.0 * z2))};
  };
  // A circular start at 6778 km with circular speed, the velocity tilted out of the equator by the
  // inclination.
  const double i = inclination_deg * std::numbers::pi / 180.0, r0 = 6778.0, v0 = std::sqrt(kMu / r0);
  V s{r0, 0.0, 0.0, 0.0, v0 * std::cos(i), v0 * std::sin(i)};
  std::vector<std::pair<SampledState, double>> track;
  // Each state is recorded before the step, so track[t] is the state at second t. The `<=` gives
  // seconds + 1 entries. RK4 runs with h = 1 s, which is why the rates are added without a time
  // factor.
  for (int t = 0; t <= seconds; ++t) {
    SampledState state;
    state.ds50 = 25000.0 + t / 86400.0;
    state.point.position = {s[0], s[1], s[2]};
    state.point.velocity = {s[3], s[4], s[5]};
    track.emplace_back(state, std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]));
    const auto step = [&](const V& from, const V& rate, double h) {
      V out;
      for (int k = 0; k < 6; ++k) out[k] = from[k] + h * rate[k];
      return out;
    };
    const V k1 = derivative(s), k2 = derivative(step(s, k1, 0.5)), k3 = derivative(step(s, k2, 0.5)),
            k4 = derivative(step(s, k3, 1.0));
    for (int k = 0; k < 6; ++k) s[k] += (k1[k] + 2.0 * k2[k] + 2.0 * k3[k] + k4[k]) / 6.0;
  }
  return track;
}

// Every 600th second becomes a sample, while the extremes come from every second. The bounds must
// contain the perturbed radii and stay within 5 km of them.
TEST(RadiusBounds, HoldTheRadiiOfAPerturbedOrbit) {
  for (double inclination : {0.0, 51.6, 90.0}) {
    const auto track = oblate_track(inclination, 21600.0);
    std::vector<SampledState> samples;
    double lowest = std::numeric_limits<double>::infinity(), highest = 0.0;
    for (std::size_t t = 0; t < track.size(); ++t) {
      if (t % 600 == 0) samples.push_back(track[t].first);
      lowest = std::min(lowest, track[t].second);
      highest = std::max(highest, track[t].second);
    }
    const RadiusBounds bounds = sampled_radius_bounds(samples);
    EXPECT_LE(bounds.lowest, lowest) << inclination;
    EXPECT_GE(bounds.highest, highest) << inclination;
    EXPECT_GT(bounds.lowest, lowest - 5.0) << inclination;
    EXPECT_LT(bounds.highest, highest + 5.0) << inclination;
  }
}

// The Molniya period is about 43,000 s, so 200..2600 s covers only the arc near perigee. Its
// apogee is 26600 * 1.74 = 46,284 km, and the bound must stay under half of that, 23,142 km.
TEST(RadiusBounds, ArcsAfterPerigeeLeaveTheApogeeOut) {
  const Orbit molniya{26600.0, 0.74};
  const RadiusBounds bounds = sampled_radius_bounds(molniya.samples(200.0, 2600.0, 600.0));
  EXPECT_LT(bounds.highest, 0.5 * molniya.a * (1.0 + molniya.e));
}

// Empty input, a middle sample pushed past escape speed, and a NaN position each give the bounds
// {0, infinity}, which no prefilter can reject.
TEST(RadiusBounds, WhatCannotBeBoundedBoundsNothing) {
  const Orbit low{6800.0, 0.001};
  std::vector<SampledState> escaping = low.samples(0.0, 1200.0, 600.0);
  for (double& v : escaping[1].point.velocity) v *= 1.5;  // past escape speed
  std::vector<SampledState> broken = low.samples(0.0, 1200.0, 600.0);
  broken[2].point.position[0] = std::numeric_limits<double>::quiet_NaN();
  for (const auto& nodes : {std::vector<SampledState>{}, escaping, broken}) {
    const RadiusBounds bounds = sampled_radius_bounds(nodes);
    EXPECT_EQ(bounds.lowest, 0.0);
    EXPECT_EQ(bounds.highest, std::numeric_limits<double>::infinity());
  }
}

TEST(RadiusBounds, PrefilterRejectsOnlyRangesFurtherApartThanTheThreshold) {
  const RadiusBounds lower{6800.0, 6850.0}, upper{6860.5, 6900.0};
  for (const auto& [a, b] : {std::pair{lower, upper}, std::pair{upper, lower}}) {
    EXPECT_EQ(apsis_prefilter(a, b, 10.0), ApsisPrefilter::Reject);
    EXPECT_EQ(apsis_prefilter(a, b, 10.6), ApsisPrefilter::Pass);
    EXPECT_EQ(apsis_prefilter(a, b, std::numeric_limits<double>::quiet_NaN()), ApsisPrefilter::Pass);
  }
  EXPECT_EQ(apsis_prefilter(lower, RadiusBounds{}, 0.0), ApsisPrefilter::Pass);
}

}  // namespace
