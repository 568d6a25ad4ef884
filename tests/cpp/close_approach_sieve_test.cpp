// The sieve and the spatial grid in front of the all-pairs close-approach search: they may keep any
// pair, but must never drop one whose motion brings it under the threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "src/ephemeris/close_approach_grid.hpp"
#include "src/ephemeris/close_approach_sieve.hpp"

namespace {

using vorantis::EphemerisPoint;
using vorantis::SieveTrack;
using vorantis::sieve_may_come_within;
using vorantis::sieve_reach;

EphemerisPoint at(std::array<double, 3> position, std::array<double, 3> velocity = {0.0, 0.0, 0.0}) {
  return EphemerisPoint{position, velocity};
}

// Two objects 300 km apart at the instant, b moving at 10 km/s so that it passes 5 km from a
// 30 s later: a window of 30 s or more holds the pass, a shorter one does not.
TEST(CloseApproachSieve, KeepsAPassInsideTheWindowOnly) {
  const EphemerisPoint a = at({0.0, 0.0, 0.0});
  const EphemerisPoint b = at({-300.0, 5.0, 0.0}, {10.0, 0.0, 0.0});
  EXPECT_TRUE(sieve_may_come_within(a, b, 30.0, 5.1));
  EXPECT_FALSE(sieve_may_come_within(a, b, 30.0, 4.9));
  EXPECT_FALSE(sieve_may_come_within(a, b, 20.0, 5.1));
  // A pass beyond the window: the window's nearer end, 300 km off, is the closest point.
  const EphemerisPoint later = at({-600.0, 5.0, 0.0}, {10.0, 0.0, 0.0});
  EXPECT_TRUE(sieve_may_come_within(a, later, 30.0, 300.1));
  EXPECT_FALSE(sieve_may_come_within(a, later, 30.0, 299.9));
}

TEST(CloseApproachSieve, ErrsTowardsKeeping) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const EphemerisPoint a = at({0.0, 0.0, 0.0});
  EXPECT_TRUE(sieve_may_come_within(a, at({nan, 4000.0, 0.0}), 10.0, 1.0));
  EXPECT_TRUE(sieve_may_come_within(a, at({4000.0, 0.0, 0.0}), 10.0, nan));
  // A reach nothing can come under drops the pair: the search reports none of them.
  EXPECT_FALSE(sieve_may_come_within(a, at({0.0, 0.0, 0.0}), 10.0, -10.0));
}

TEST(CloseApproachSieve, ReachGrowsWithAccelerationErrorsAndWindow) {
  const SieveTrack still{0.0, 0.0, 7.0};
  const double base = sieve_reach(still, still, 10.0, 0.0);
  EXPECT_GT(base, 10.0);  // the interpolation margin
  // 1e-3 km/s^2 each over 100 s bends the relative path by up to 10 km.
  const SieveTrack bent{1e-3, 0.0, 7.0};
  EXPECT_GE(sieve_reach(bent, bent, 10.0, 100.0) - sieve_reach(still, still, 10.0, 100.0), 10.0);
  // Measured interpolation errors count twice per track.
  const SieveTrack strays{0.0, 5.0, 7.0};
  EXPECT_GE(sieve_reach(strays, strays, 10.0, 0.0) - base, 20.0);
  EXPECT_TRUE(std::isnan(sieve_reach(still, still, std::numeric_limits<double>::quiet_NaN(), 1.0)));
}

TEST(CloseApproachSieve, BoundsAccelerationFromTheLowestRadius) {
  std::vector<vorantis::SampledState> nodes(2);
  nodes[0].point = at({7000.0, 0.0, 0.0}, {0.0, 7.5, 0.0});
  nodes[1].point = at({0.0, 7100.0, 0.0}, {-7.4, 0.0, 0.0});
  const double central = 398600.8 / (7000.0 * 7000.0);
  const SieveTrack track = vorantis::sieve_track(nodes, std::nullopt, 0.01);
  EXPECT_GT(track.acceleration_bound, central);
  EXPECT_DOUBLE_EQ(track.fastest, 7.5);
  EXPECT_TRUE(vorantis::sieve_bounded(track));
  // A perigee below the samples lowers the floor further.
  EXPECT_GT(vorantis::sieve_track(nodes, 6500.0, 0.0).acceleration_bound, 398600.8 / (6500.0 * 6500.0));
  EXPECT_FALSE(vorantis::sieve_bounded(vorantis::sieve_track(nodes, 0.0, 0.0)));
  EXPECT_FALSE(vorantis::sieve_bounded(vorantis::sieve_track(nodes, std::nullopt, std::nan(""))));
}

using Pairs = std::set<std::pair<uint32_t, uint32_t>>;

Pairs grid_pairs(const std::vector<EphemerisPoint>& points, double cell) {
  vorantis::ProximityGrid grid;
  grid.build(points, cell);
  std::vector<std::pair<uint32_t, uint32_t>> out;
  grid.near_pairs(out);
  const Pairs pairs(out.begin(), out.end());
  EXPECT_EQ(pairs.size(), out.size()) << "a pair was given twice";
  for (const auto& [i, j] : out) EXPECT_LT(i, j);
  return pairs;
}

double distance(const EphemerisPoint& a, const EphemerisPoint& b) {
  return std::hypot(a.position[0] - b.position[0], a.position[1] - b.position[1], a.position[2] - b.position[2]);
}

// A cluster of points at all scales around cell boundaries (negative coordinates included), and
// every pair within one cell size of each other found by brute force.
TEST(ProximityGrid, GivesEveryPairWithinACellOfEachOther) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> spread(-400.0, 400.0);
  std::vector<EphemerisPoint> points;
  for (int i = 0; i < 600; ++i) points.push_back(at({spread(rng), spread(rng), spread(rng) * 0.1}));
  for (double cell : {25.0, 60.0, 130.0}) {
    const Pairs given = grid_pairs(points, cell);
    std::size_t near = 0;
    for (uint32_t i = 0; i < points.size(); ++i)
      for (uint32_t j = i + 1; j < points.size(); ++j) {
        const double d = distance(points[i], points[j]);
        if (d <= cell) {
          ++near;
          EXPECT_TRUE(given.count({i, j})) << i << "," << j << " at " << d << " km, cell " << cell;
        }
        // Only neighbouring cells are paired: never more than a cell apart along an axis by two.
        if (d > 2.0 * std::sqrt(3.0) * cell) EXPECT_FALSE(given.count({i, j}));
      }
    EXPECT_GT(near, 100u);
    EXPECT_LT(given.size(), points.size() * (points.size() - 1) / 2);
  }
}

TEST(ProximityGrid, LeavesOutObjectsWithoutAPositionAndPairsFarOnesWithAll) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<EphemerisPoint> points = {at({0.0, 0.0, 0.0}), at({5.0, 0.0, 0.0}), at({nan, 0.0, 0.0}),
                                              at({1e12, 0.0, 0.0}), at({-5000.0, 0.0, 0.0})};
  EXPECT_EQ(grid_pairs(points, 10.0), (Pairs{{0, 1}, {0, 3}, {1, 3}, {3, 4}}));
}

// A look around a point finds every object within the radius, for radii from under a cell to more
// cells than are filed (where the filed cells are walked instead), and no object whose cell lies
// outside the cube the radius spans.
TEST(ProximityGrid, LooksAroundAPointAsFarAsAsked) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> spread(-400.0, 400.0);
  std::vector<EphemerisPoint> points;
  for (int i = 0; i < 500; ++i) points.push_back(at({spread(rng), spread(rng), spread(rng)}));
  vorantis::ProximityGrid grid;
  const double cell = 40.0;
  grid.build(points, cell);
  for (int probe = 0; probe < 40; ++probe) {
    const EphemerisPoint centre = at({spread(rng), spread(rng), spread(rng)});
    for (double radius : {15.0, 90.0, 150.0, 5000.0}) {
      std::set<uint32_t> seen;
      grid.for_each_near(centre.position, radius, [&](uint32_t i) { EXPECT_TRUE(seen.insert(i).second); });
      for (uint32_t i = 0; i < points.size(); ++i) {
        const double d = distance(points[i], centre);
        if (d <= radius) EXPECT_TRUE(seen.count(i)) << i << " at " << d << " km, radius " << radius;
        bool in_cube = true;
        for (int k = 0; k < 3; ++k) in_cube = in_cube && std::abs(points[i].position[k] - centre.position[k]) <= radius + cell;
        if (!in_cube) EXPECT_FALSE(seen.count(i)) << i << " at " << d << " km, radius " << radius;
      }
    }
  }
  std::size_t none = 0;
  grid.for_each_near(at({std::nan(""), 0.0, 0.0}).position, 10.0, [&](uint32_t) { ++none; });
  EXPECT_EQ(none, 0u);
}

}  // namespace
