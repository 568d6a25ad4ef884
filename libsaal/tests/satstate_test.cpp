// Relative state of two satellites on the first one's radial / in-track / cross-track axes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "saal/DllMain.h"
#include "saal/SatState.h"
#include "saal_last_error.hpp"

namespace {

using saal_test::last_error;

using State = std::array<double, 6>;
using Slots = std::array<double, 100>;

Slots compare(const State& s1, const State& s2, int32_t* status, double fill = 0.0) {
  Slots out;
  out.fill(fill);
  *status = SatStateEphCom_OS(s1.data(), s2.data(), 27000.5, 1, out.data());
  return out;
}

// A circular-ish state rotated about the x axis by `tilt` radians.
State tilted(double tilt, double r = 7000.0, double v = 7.546) {
  return {r, 0.0, 0.0, 0.0, v * std::cos(tilt), v * std::sin(tilt)};
}

TEST(SatState, AxesOfAnEquatorialOrbitAreXYZ) {
  // State 1 at +x moving +y: radial x, in-track y, cross-track z; so the offsets read back as
  // given. Slot 1 is the in-track offset over |v1|: positive when state 2 is ahead.
  const State s1 = {7000.0, 0.0, 0.0, 0.0, 7.5, 0.0};
  const State s2 = {7001.0, 2.0, -3.0, 0.01, 7.52, 0.03};
  int32_t status = -1;
  const Slots out = compare(s1, s2, &status, 42.0);
  ASSERT_EQ(status, 0) << last_error();
  EXPECT_DOUBLE_EQ(out[0], std::sqrt(1.0 + 4.0 + 9.0));
  EXPECT_DOUBLE_EQ(out[1], 2.0 / 7.5);
  EXPECT_DOUBLE_EQ(out[2], 1.0);
  EXPECT_DOUBLE_EQ(out[3], 2.0);
  EXPECT_DOUBLE_EQ(out[4], -3.0);
  EXPECT_NEAR(out[5], std::sqrt(0.01 * 0.01 + 0.02 * 0.02 + 0.03 * 0.03), 1e-15);
  EXPECT_NEAR(out[6], 0.01, 1e-15);
  EXPECT_NEAR(out[7], 0.02, 1e-15);
  EXPECT_NEAR(out[8], 0.03, 1e-15);
  EXPECT_NEAR(out[10], std::sqrt(7001.0 * 7001.0 + 4.0 + 9.0) - 7000.0, 1e-12);
  const double h2x = 2.0 * 0.03 - (-3.0) * 7.52, h2y = -3.0 * 0.01 - 7001.0 * 0.03, h2z = 7001.0 * 7.52 - 2.0 * 0.01;
  EXPECT_NEAR(out[11], std::sqrt(h2x * h2x + h2y * h2y + h2z * h2z) - 7000.0 * 7.5, 1e-9);
  for (int slot = 12; slot < 100; ++slot) EXPECT_EQ(out[slot], 0.0) << "slot " << slot;
}

TEST(SatState, OffsetsSplitTheRangeOnAnInclinedEccentricOrbit) {
  // The three projections are on orthonormal axes, whatever the orbit, so they add up to the
  // range and the velocity difference; a wrong axis (not unit or not orthogonal) breaks it.
  const State s1 = {-4123.5, 5231.25, 2900.125, -3.9, -2.1, 6.3};
  const State others[] = {{-4120.0, 5240.0, 2890.0, -3.8, -2.2, 6.35},
                          {4000.0, -100.0, 9000.0, 1.0, 2.0, 3.0},
                          {-4123.5, 5231.25, 2900.125, -3.9, -2.1, 6.3}};
  for (const State& s2 : others) {
    int32_t status = -1;
    const Slots out = compare(s1, s2, &status);
    ASSERT_EQ(status, 0) << last_error();
    EXPECT_NEAR(out[0] * out[0], out[2] * out[2] + out[3] * out[3] + out[4] * out[4], 1e-9 * (1.0 + out[0] * out[0]));
    EXPECT_NEAR(out[5] * out[5], out[6] * out[6] + out[7] * out[7] + out[8] * out[8], 1e-12 * (1.0 + out[5] * out[5]));
  }
  // A point ahead along the velocity reads as positive in-track and positive time.
  State ahead = s1;
  for (int k = 0; k < 3; ++k) ahead[k] += 0.5 * s1[3 + k];
  int32_t status = -1;
  const Slots out = compare(s1, ahead, &status);
  EXPECT_GT(out[3], 0.0);
  EXPECT_GT(out[1], 0.0);
}

TEST(SatState, BetaIsTheAngleBetweenTheOrbitPlanes) {
  struct Case {
    double tilt_deg;
    double beta_deg;
  };
  for (const Case c : {Case{0.0, 0.0}, Case{10.0, 10.0}, Case{97.5, 97.5}, Case{180.0, 180.0}, Case{-30.0, 30.0}}) {
    int32_t status = -1;
    const Slots out = compare(tilted(0.0), tilted(c.tilt_deg * std::numbers::pi / 180.0, 7100.0), &status);
    ASSERT_EQ(status, 0) << last_error();
    EXPECT_NEAR(out[9], c.beta_deg, 1e-6) << "tilt " << c.tilt_deg;
    EXPECT_FALSE(std::isnan(out[9]));
  }
  // Parallel planes give 0 to the resolution of an arc cosine near 1 (about 1e-6 deg), never
  // NaN, even where rounding pushes the cosine past 1.
  int32_t status = -1;
  Slots out;
  for (double tilt : {0.3, 1.1, 2.9}) {
    out = compare(tilted(tilt), tilted(tilt, 7000.0 * 3.0, 7.546 / 3.0), &status);
    EXPECT_NEAR(out[9], 0.0, 1e-5);
  }
  // State 2 without angular momentum (moving radially): beta 0.
  out = compare(tilted(0.3), {7000.0, 0.0, 0.0, 1.0, 0.0, 0.0}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[9], 0.0);
}

TEST(SatState, FailuresMarkWhatCannotBeComputed) {
  const State good = tilted(0.2);
  Slots out;
  out.fill(42.0);
  EXPECT_EQ(SatStateEphCom_OS(good.data(), good.data(), 27000.0, 0, out.data()), 1);
  EXPECT_EQ(last_error(), "SatStateEphCom_OS: flag 0 is not 1");
  EXPECT_EQ(SatStateEphCom_OS(good.data(), good.data(), 27000.0, INT32_MIN, out.data()), 1);
  EXPECT_EQ(last_error(), "SatStateEphCom_OS: flag -2147483648 is not 1");
  for (double v : out) EXPECT_EQ(v, 42.0);  // a bad flag touches nothing

  struct NonFinite {
    int state;  // 1 or 2
    int slot;
    double value;
    const char* text;
  };
  for (const NonFinite c : {NonFinite{1, 0, NAN, "state 1 is not finite"}, NonFinite{1, 5, INFINITY, "state 1 is not finite"},
                            NonFinite{2, 3, -INFINITY, "state 2 is not finite"}}) {
    State s1 = good, s2 = good;
    (c.state == 1 ? s1 : s2)[c.slot] = c.value;
    int32_t status = -1;
    const Slots bad = compare(s1, s2, &status, 42.0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(last_error(), std::string("SatStateEphCom_OS: ") + c.text);
    for (int slot = 0; slot < 12; ++slot) EXPECT_TRUE(std::isnan(bad[slot])) << "slot " << slot;
  }
  out.fill(42.0);
  EXPECT_EQ(SatStateEphCom_OS(good.data(), good.data(), NAN, 1, out.data()), 1);
  EXPECT_EQ(last_error(), "SatStateEphCom_OS: ds50 is not finite");
  EXPECT_TRUE(std::isnan(out[0]));

  // No orbital frame for state 1: the frame slots are NaN, the frame-free ones still computed
  // (zeros there would read as a perfect fit).
  const State s2 = {7003.0, 4.0, 0.0, 0.0, 7.0, 0.0};
  for (const State& s1 : {State{7000.0, 0, 0, 0, 0, 0}, State{0, 0, 0, 0, 7.5, 0}, State{7000.0, 0, 0, 2.0, 0, 0}}) {
    int32_t status = -1;
    const Slots bad = compare(s1, s2, &status, 42.0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(last_error(), "SatStateEphCom_OS: state 1 has no orbital frame");
    for (int slot : {1, 2, 3, 4, 6, 7, 8, 9}) EXPECT_TRUE(std::isnan(bad[slot])) << "slot " << slot;
    const double dr = std::hypot(s2[0] - s1[0], s2[1] - s1[1], s2[2] - s1[2]);
    EXPECT_DOUBLE_EQ(bad[0], dr);
    EXPECT_DOUBLE_EQ(bad[5], std::hypot(s2[3] - s1[3], s2[4] - s1[4], s2[5] - s1[5]));
    EXPECT_NEAR(bad[10], std::hypot(s2[0], s2[1], s2[2]) - std::hypot(s1[0], s1[1], s1[2]), 1e-9);
    EXPECT_DOUBLE_EQ(bad[11], 7003.0 * 7.0);  // |h1| = 0
  }
}

}  // namespace
