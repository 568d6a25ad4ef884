/*
 * Checks the two Greenwich sidereal angle functions, which map a day count to radians. The FK5
 * result is compared with reference values, FK4 is compared with FK5 across a century, and every
 * result must lie inside one turn. Unusable counts must give NaN and a last-error text that names
 * the function.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "time_test_support.hpp"

namespace {

using timetest::last_error;

// One turn in radians: the exclusive upper bound for every angle and the period used to wrap
// differences.
constexpr double kTwoPi = 6.283185307179586;

// IAU-1982 GMST from astropy (Time(jd, scale='ut1').sidereal_time('mean', 'greenwich', 'IAU1982')).
TEST(TimeGreenwich, Fk5AngleMatchesAstropy) {
  struct Case {
    double ds50_ut1, radians;
  } cases[] = {
      {18263.5, 4.894961212823059}, {1.0, 1.746650266526999},     {27033.5, 4.9669983633989085},
      {36526.0, 1.7600902372965737}, {6718.75, 2.6425720443108673},
  };
  for (const Case& c : cases) EXPECT_NEAR(ThetaGrnwchFK5(c.ds50_ut1), c.radians, 1e-12) << c.ds50_ut1;
  EXPECT_NEAR(ThetaGrnwchFK5(18263.5), 4.8949612128, 1e-10);
}

// The older 1970-epoch formula stays within 1e-9 rad of IAU-1982 over 1950-2050.
TEST(TimeGreenwich, Fk4AngleStaysCloseToFk5) {
  double largest = 0.0;
  // Steps of 0.3711 days give about 98,400 samples between day 1 and day 36526.
  for (double t = 1.0; t <= 36526.0; t += 0.3711) {
    const double fk4 = ThetaGrnwchFK4(t), fk5 = ThetaGrnwchFK5(t);
    // std::remainder wraps the difference into [-pi, pi], so fk4 = 2pi - 1e-10 against fk5 = 1e-10
    // counts as -2e-10, not nearly a full turn.
    largest = std::fmax(largest, std::fabs(std::remainder(fk4 - fk5, kTwoPi)));
  }
  EXPECT_LT(largest, 1e-9);
  // A positive maximum shows that the two results really differ somewhere.
  EXPECT_GT(largest, 0.0);
}

TEST(TimeGreenwich, AnglesLieInOneTurn) {
  for (auto angle : {ThetaGrnwchFK4, ThetaGrnwchFK5}) {
    // Inputs run from far past to 1e15 days, including both zeros and the smallest subnormal.
    for (double t : {-1e9, -36526.0, -1.0, -0.0, 0.0, 5e-324, 7305.0, 18263.5, 1e6, 1e9, 1e15}) {
      const double theta = angle(t);
      EXPECT_GE(theta, 0.0) << t;
      EXPECT_LT(theta, kTwoPi) << t;
      // GE alone would pass -0.0; this check rejects a negative zero.
      EXPECT_FALSE(std::signbit(theta)) << t;
    }
  }
}

TEST(TimeGreenwich, UnusableCountsGiveNaNAndAText) {
  struct Fn {
    double (*angle)(double);
    std::string name;
  } functions[] = {{ThetaGrnwchFK4, "ThetaGrnwchFK4"}, {ThetaGrnwchFK5, "ThetaGrnwchFK5"}};
  for (const Fn& f : functions) {
    for (double bad : {NAN, INFINITY, -INFINITY}) {
      EXPECT_TRUE(std::isnan(f.angle(bad)));
      EXPECT_EQ(last_error(), f.name + ": day count is not finite");
    }
    // 1e300 is finite yet still refused, and the text quotes the count.
    EXPECT_TRUE(std::isnan(f.angle(1e300)));
    EXPECT_EQ(last_error(), f.name + ": day count 1e+300 outside the supported range");
    EXPECT_TRUE(std::isnan(f.angle(-1.7976931348623157e308)));
    EXPECT_EQ(last_error(), f.name + ": day count -1.7976931348623157e+308 outside the supported range");
  }
}

}  // namespace
