// Reads of an ephemeris reuse the window polynomials the thread evaluated last: the answers must be
// those of a reader that computes every window afresh (a new thread starts with nothing kept), also
// when reads hop between more ephemerides than are kept and when a point lands inside a kept window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "exteph_test_support.hpp"
#include "saal/ExtEphem.h"

namespace {

using exteph_test::KeplerOrbit;
using exteph_test::last_error;

constexpr double kR = 6378.135, kKe = 0.07436691613317342;

// A two-body orbit sampled every `step_minutes` from ds50 27000.
int64_t sampled_orbit(const KeplerOrbit& orbit, int points, double step_minutes) {
  const int64_t key = ExtEphAddSat(25544, 27000.0, kR, kKe, 1);
  for (int i = 0; key > 0 && i < points; ++i) {
    const double t = 27000.0 + i * step_minutes / 1440.0;
    const std::array<double, 6> s = orbit.state(t);
    if (ExtEphAddSatEphem(key, t, s.data(), s.data() + 3, i) != 0) return 0;
  }
  return key;
}

std::array<double, 6> read(int64_t key, double t) {
  std::array<double, 6> s{};
  double out;
  int32_t rev;
  EXPECT_EQ(ExtEphDs50UTC(key, t, &out, s.data(), s.data() + 3, &rev), 0) << last_error();
  return s;
}

// The answer of a thread that has read nothing before.
std::array<double, 6> fresh_read(int64_t key, double t) {
  std::array<double, 6> s{};
  std::thread([&] { s = read(key, t); }).join();
  return s;
}

TEST(ExtEphWindowCache, ReadsHoppingBetweenManyEphemeridesGetTheFreshAnswers) {
  std::vector<int64_t> keys;
  for (int k = 0; k < 6; ++k) {
    KeplerOrbit orbit;
    orbit.raan += 0.3 * k;
    keys.push_back(sampled_orbit(orbit, 60, 10.0));
    ASSERT_GT(keys.back(), 0);
  }
  for (int round = 0; round < 3; ++round)
    for (int q = 0; q < 12; ++q) {
      const int64_t key = keys[(q * 5 + round) % keys.size()];
      const double t = 27000.0 + (37.0 + 41.3 * q + round) / 1440.0;
      EXPECT_EQ(read(key, t), fresh_read(key, t)) << "key " << key << " t " << t;
    }
  for (int64_t key : keys) ExtEphRemoveSat(key);
}

TEST(ExtEphWindowCache, APointAddedInsideAKeptWindowIsSeen) {
  const KeplerOrbit orbit;
  const int64_t key = sampled_orbit(orbit, 40, 10.0);
  ASSERT_GT(key, 0);
  const double t = 27000.0 + 103.0 / 1440.0;
  const std::array<double, 6> before = read(key, t);
  // A point between two samples, off the orbit, changes the polynomial of that window.
  std::array<double, 6> s = orbit.state(27000.0 + 105.0 / 1440.0);
  s[0] += 5.0;
  ASSERT_EQ(ExtEphAddSatEphem(key, 27000.0 + 105.0 / 1440.0, s.data(), s.data() + 3, 99), 0) << last_error();
  const std::array<double, 6> after = read(key, t);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, fresh_read(key, t));
  ExtEphRemoveSat(key);
}

}  // namespace
