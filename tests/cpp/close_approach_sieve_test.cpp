// The sieve in front of the all-pairs close-approach search: it may let any pair through, but it
// must never drop a pair whose straight-line motion between samples brings it under the threshold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "src/elements/ephemeris/close_approach_sieve.hpp"

namespace {

using vorantis::SampledState;
using vorantis::SieveTrack;
using vorantis::sieve_may_come_within;

constexpr double kStepDays = 600.0 / 86400.0;

// Uniform motion from `origin` at `velocity` (km/s), sampled every ten minutes from day 25000.
SieveTrack straight_line(std::array<double, 3> origin, std::array<double, 3> velocity, int samples,
                         double acceleration_bound = 0.0) {
  SieveTrack track;
  for (int i = 0; i < samples; ++i) {
    const double seconds = 600.0 * i;
    SampledState state;
    state.ds50 = 25000.0 + i * kStepDays;
    for (int k = 0; k < 3; ++k) {
      state.point.position[k] = origin[k] + velocity[k] * seconds;
      state.point.velocity[k] = velocity[k];
    }
    track.nodes.push_back(state);
  }
  track.acceleration_bound = acceleration_bound;
  return track;
}

// Two objects that are 3,000 km apart at both samples and pass 5 km apart half-way between them.
struct Crossing {
  SieveTrack a = straight_line({0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 2);
  SieveTrack b = straight_line({-3000.0, 5.0, 0.0}, {10.0, 0.0, 0.0}, 2);
};

TEST(CloseApproachSieve, KeepsAPassBetweenSamples) {
  Crossing pass;
  EXPECT_TRUE(sieve_may_come_within(pass.a, pass.b, 5.1));
  // Within the margin the search's interpolation is allowed, still kept.
  EXPECT_TRUE(sieve_may_come_within(pass.a, pass.b, 4.5));
  EXPECT_FALSE(sieve_may_come_within(pass.a, pass.b, 3.9));
}

TEST(CloseApproachSieve, WidensTheReachByWhatAccelerationCanBend) {
  // 100 km apart and parallel: only an acceleration bound lets them come closer.
  const SieveTrack a = straight_line({0.0, 0.0, 0.0}, {7.0, 0.0, 0.0}, 5);
  const SieveTrack still = straight_line({0.0, 100.0, 0.0}, {7.0, 0.0, 0.0}, 5);
  EXPECT_FALSE(sieve_may_come_within(a, still, 10.0));
  // Half a step is 300 s: 1e-3 km/s^2 bends a path by up to 45 km in it.
  const SieveTrack bent = straight_line({0.0, 100.0, 0.0}, {7.0, 0.0, 0.0}, 5, 1e-3);
  EXPECT_TRUE(sieve_may_come_within(a, bent, 60.0));
  EXPECT_FALSE(sieve_may_come_within(a, bent, 50.0));
}

TEST(CloseApproachSieve, AllowsForTheTracksInterpolationErrors) {
  // 20 km apart at closest: out of reach for 10 km, unless the interpolation the search reads may
  // stray 5 km on each track (counted twice: 1 + 2 x 10 km of margin).
  Crossing pass;
  pass.b = straight_line({-3000.0, 20.0, 0.0}, {10.0, 0.0, 0.0}, 2);
  EXPECT_FALSE(sieve_may_come_within(pass.a, pass.b, 10.0));
  pass.a.interpolation_error = pass.b.interpolation_error = 5.0;
  EXPECT_TRUE(sieve_may_come_within(pass.a, pass.b, 10.0));
  pass.a.interpolation_error = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(sieve_may_come_within(pass.a, pass.b, 1e-3));
}

TEST(CloseApproachSieve, ErrsTowardsSearching) {
  Crossing pass;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SieveTrack other_times = straight_line({0.0, 4000.0, 0.0}, {0.0, 0.0, 0.0}, 3);
  EXPECT_TRUE(sieve_may_come_within(pass.a, other_times, 1.0));
  SieveTrack broken = pass.b;
  broken.nodes[1].point.position[0] = nan;
  EXPECT_TRUE(sieve_may_come_within(pass.a, broken, 1.0));
  SieveTrack unbounded = straight_line({0.0, 4000.0, 0.0}, {0.0, 0.0, 0.0}, 2, nan);
  EXPECT_TRUE(sieve_may_come_within(pass.a, unbounded, 1.0));
  // A threshold nothing can come under drops every pair: the search reports none of them.
  EXPECT_FALSE(sieve_may_come_within(pass.a, pass.b, -10.0));
}

TEST(CloseApproachSieve, BoundsAccelerationFromTheLowestRadius) {
  std::vector<SampledState> nodes(2);
  nodes[0].point.position = {7000.0, 0.0, 0.0};
  nodes[1].point.position = {0.0, 7100.0, 0.0};
  const double central = 398600.8 / (7000.0 * 7000.0);
  EXPECT_GT(vorantis::sieve_track(nodes, std::nullopt, 0.0).acceleration_bound, central);
  // A perigee below the samples lowers the floor further.
  EXPECT_GT(vorantis::sieve_track(nodes, 6500.0, 0.0).acceleration_bound, 398600.8 / (6500.0 * 6500.0));
  EXPECT_TRUE(std::isinf(vorantis::sieve_track(nodes, 0.0, 0.0).acceleration_bound));
}

}  // namespace
