// KepOscToMean: the mean set it gives, registered as a drag-free Brouwer set, propagates back to
// the osculating orbit it was given; and its domain failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "saal/AstroFunc.h"
#include "saal/Sgp4Prop.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

class Sgp4KepOscToMean : public DirectMemoryAccessMode {};

// A type-2, drag-free set from a Keplerian array (a, e, i, M, node, perigee).
Parsed brouwer_set(const double kep[6]) {
  Parsed p = parse(kIss.line1, kIss.line2);
  p.xa[5] = 2;
  p.xa[4] = 0.0;
  p.xa[25] = AToN(kep[0]);
  p.xa[22] = kep[1];
  p.xa[20] = kep[2];
  p.xa[24] = kep[3];
  p.xa[21] = kep[4];
  p.xa[23] = kep[5];
  return p;
}

TEST_F(Sgp4KepOscToMean, TheMeanSetPropagatesBackToTheOsculatingState) {
  struct Case {
    const char* name;
    double kep[6];
  };
  const Case cases[] = {
      {"ISS-like", {6778.0, 0.0007, 51.64, 325.0, 247.46, 130.5}},
      {"near circular sun-synchronous", {7078.0, 1.0e-4, 98.2, 10.0, 20.0, 30.0}},
      {"eccentric", {9000.0, 0.15, 63.0, 200.0, 100.0, 270.0}},
      {"near equatorial", {7200.0, 0.01, 0.05, 45.0, 300.0, 60.0}},
      {"retrograde", {7500.0, 0.02, 140.0, 350.0, 5.0, 180.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double mean[6];
    KepOscToMean(c.kep, mean);
    for (double v : mean) ASSERT_TRUE(std::isfinite(v)) << last_error();
    // The mean set differs from the osculating one by SGP4's periodics, which are small.
    EXPECT_GT(std::abs(mean[0] - c.kep[0]), 1e-3);
    EXPECT_LT(std::abs(mean[0] - c.kep[0]), 30.0);

    Registration sat(brouwer_set(mean));
    double out[64];
    ASSERT_EQ(Sgp4PropAll(sat.key(), 0, 0.0, out), 0) << last_error();
    double pos[3], vel[3];
    KepToPosVel(c.kep, pos, vel);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(out[2 + k], pos[k], 1e-6);
      EXPECT_NEAR(out[5 + k], vel[k], 1e-9);
    }
  }
}

TEST_F(Sgp4KepOscToMean, RecoversTheMeanSetBehindAnSgp4State) {
  const double registered[6] = {7000.0, 0.002, 28.5, 100.0, 200.0, 300.0};
  Registration sat(brouwer_set(registered));
  double out[64];
  ASSERT_EQ(Sgp4PropAll(sat.key(), 0, 0.0, out), 0);
  double mean[6];
  KepOscToMean(out + 21, mean);
  EXPECT_NEAR(mean[0], registered[0], 1e-7);
  EXPECT_NEAR(mean[1], registered[1], 1e-11);
  for (int k = 2; k < 6; ++k) EXPECT_NEAR(mean[k], registered[k], 1e-8) << "element " << k;
}

TEST_F(Sgp4KepOscToMean, OutsideTheDomainGivesNanAndAText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double kep[6];
    const char* text;
  };
  const Case cases[] = {
      {{7000, 1.0, 10, 0, 0, 0}, "KepOscToMean: eccentricity 1 outside [0, 1)"},
      {{7000, -0.1, 10, 0, 0, 0}, "KepOscToMean: eccentricity -0.1 outside [0, 1)"},
      {{0, 0.1, 10, 0, 0, 0}, "KepOscToMean: semi-major axis 0 is not positive"},
      {{-7000, 0.1, 10, 0, 0, 0}, "KepOscToMean: semi-major axis -7000 is not positive"},
      {{7000, 0.1, inf, 0, 0, 0}, "KepOscToMean: element 2 is not finite"},
      // Perigee far inside the Earth: SGP4 itself refuses the iterates.
      {{7000, 0.95, 10, 0, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    double mean[6] = {1, 1, 1, 1, 1, 1};
    KepOscToMean(c.kep, mean);
    for (double v : mean) EXPECT_TRUE(std::isnan(v));
    if (c.text) {
      EXPECT_EQ(last_error(), c.text);
    } else {
      EXPECT_EQ(last_error().rfind("KepOscToMean: ", 0), 0u) << last_error();
    }
  }

  // NaN in, NaN out, and the text is left alone.
  ASSERT_EQ(SetAllKeyMode(5), 1);
  const std::string before = last_error();
  const double with_nan[6] = {7000, 0.1, nan, 0, 0, 0};
  double mean[6] = {1, 1, 1, 1, 1, 1};
  KepOscToMean(with_nan, mean);
  for (double v : mean) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(last_error(), before);

  ASSERT_EQ(DiagFailNextCall("KepOscToMean"), 0);
  const double fine[6] = {7000, 0.001, 10, 0, 0, 0};
  KepOscToMean(fine, mean);
  for (double v : mean) EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(last_error(), "KepOscToMean: injected failure");
}

}  // namespace
