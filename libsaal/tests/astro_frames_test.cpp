// TEME <-> EFG <-> ECR and TEME <-> J2000.
#include <unistd.h>
#include <gtest/gtest.h>

#include <erfa.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

using astrotest::distance;
using astrotest::last_error;
using astrotest::norm;
using astrotest::V3;

struct State {
  V3 r, v;
};

State efg_of(double t, const State& teme) {
  State out;
  ECIToEFGTime(t, teme.r.data(), teme.v.data(), out.r.data(), out.v.data());
  return out;
}
State teme_of(double t, const State& efg) {
  State out;
  EFGToECITime(t, efg.r.data(), efg.v.data(), out.r.data(), out.v.data());
  return out;
}
State ecr_of(double t, const State& efg) {
  State out;
  EFGToECRTime(t, efg.r.data(), efg.v.data(), out.r.data(), out.v.data());
  return out;
}
State efg_of_ecr(double t, const State& ecr) {
  State out;
  ECRToEFGTime(t, ecr.r.data(), ecr.v.data(), out.r.data(), out.v.data());
  return out;
}

const State kLeo{{-6045.0, -3490.0, 2500.0}, {-3.457, 6.618, 2.533}};
const State kGeo{{42164.0, 100.0, -50.0}, {0.0, 3.0746, 0.01}};

// Loads time constants from text, and puts back a table that leaves every scale as it is without a
// file (UT1 - UTC and polar motion 0), so other tests see the built-in scales.
class AstroFramesWithTimeConstants : public ::testing::Test {
 protected:
  static void load(const std::string& text) {
    static std::atomic<int> counter{0};
    const std::string path = ::testing::TempDir() + "astro_time_constants_" + std::to_string(::getpid()) + "_" +
                             std::to_string(counter++) + ".txt";
    std::ofstream(path, std::ios::trunc) << text;
    ASSERT_EQ(TConLoadFile(path.c_str()), 0) << last_error();
  }
  void TearDown() override { load("UT1 2999-12-31 0.0\n"); }
};

TEST(AstroFrames, GreenwichMeridianSitsAtTheFk5AngleEastOfTheTemeXAxis) {
  // 2000-01-01T12 UTC, no time constants (UT1 = UTC): GMST-1982 is 280.4606184 degrees.
  const double theta = 4.8949612128;
  const State x_axis{{7000.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  const State efg = efg_of(18263.5, x_axis);
  EXPECT_NEAR(efg.r[0], 7000.0 * std::cos(theta), 1e-6);
  EXPECT_NEAR(efg.r[1], -7000.0 * std::sin(theta), 1e-6);
  EXPECT_EQ(efg.r[2], 0.0);
}

TEST(AstroFrames, EarthFixedPointHasZeroEarthFixedVelocity) {
  // A point at rest on the rotating Earth moves with w z x r in TEME.
  const double w = astrotest::kOmegaEarth;
  const State efg_rest{{1234.0, -5678.0, 2345.0}, {0.0, 0.0, 0.0}};
  const State teme = teme_of(27033.5, efg_rest);
  EXPECT_NEAR(distance(teme.v, {-w * teme.r[1], w * teme.r[0], 0.0}), 0.0, 1e-15);
  const State back = efg_of(27033.5, teme);
  EXPECT_LE(norm(back.v), 1e-15);
}

TEST(AstroFrames, EarthFixedRoundTripsAndChainsCommute) {
  for (double t : {9312.0, 18263.5, 27033.5, 36525.75, -1000.25}) {
    for (const State& s : {kLeo, kGeo}) {
      const State efg = efg_of(t, s);
      const State teme = teme_of(t, efg);
      EXPECT_LE(distance(teme.r, s.r), 1e-9);
      EXPECT_LE(distance(teme.v, s.v), 1e-12);
      EXPECT_NEAR(norm(efg.r), norm(s.r), 1e-9);
      const State ecr = ecr_of(t, efg);
      const State efg2 = efg_of_ecr(t, ecr);
      EXPECT_LE(distance(efg2.r, efg.r), 1e-9);
      EXPECT_LE(distance(efg2.v, efg.v), 1e-12);
    }
  }
  // Outputs may be the input arrays.
  State s = kLeo;
  ECIToEFGTime(27033.5, s.r.data(), s.v.data(), s.r.data(), s.v.data());
  const State expected = efg_of(27033.5, kLeo);
  EXPECT_EQ(s.r, expected.r);
  EXPECT_EQ(s.v, expected.v);
}

TEST_F(AstroFramesWithTimeConstants, RotationFollowsUt1AndPolarMotionFollowsTheFile) {
  const double t = 27030.0;  // 2024-01-02T00 UTC, midway between the rows
  const State no_file_later = efg_of(t + 0.5 / 86400.0, kLeo);
  load("UT1 2024-01-01 0.5 0.3 0.4\nUT1 2024-01-03 0.5 0.5 0.2\n");
  // UT1 - UTC = 0.5 s turns the Earth as half a second later would without the file.
  const State efg = efg_of(t, kLeo);
  EXPECT_LE(distance(efg.r, no_file_later.r), 1e-9);
  // Polar motion x_p = 0.4", y_p = 0.3" here. To first order r_ECR = r_EFG + (x_p z, -y_p z,
  // -x_p x + y_p y): the pole of the ECR frame is tilted by x_p towards Greenwich and y_p
  // towards 90 degrees west.
  const double xp = 0.4 / 206264.80624709636, yp = 0.3 / 206264.80624709636;
  const State ecr = ecr_of(t, efg);
  const V3 first_order{efg.r[0] + xp * efg.r[2], efg.r[1] - yp * efg.r[2],
                       efg.r[2] - xp * efg.r[0] + yp * efg.r[1]};
  EXPECT_LE(distance(ecr.r, first_order), 1e-7);
  EXPECT_GT(distance(ecr.r, efg.r), 1e-2);
  const State efg_back = efg_of_ecr(t, ecr);
  EXPECT_LE(distance(efg_back.r, efg.r), 1e-9);
  EXPECT_LE(distance(efg_back.v, efg.v), 1e-12);
}

TEST_F(AstroFramesWithTimeConstants, NoPolarMotionMakesEcrEqualEfg) {
  load("UT1 2024-01-01 0.1\n");
  const State ecr = ecr_of(27033.5, kLeo);
  EXPECT_EQ(ecr.r, kLeo.r);
  EXPECT_EQ(ecr.v, kLeo.v);
}

// TEME -> J2000 against astropy 8.0.3 (TEME -> GCRS, UT1 = UTC). astropy's GCRS includes frame
// bias and uses IAU-2006/2000A precession-nutation; this library neglects the bias and uses
// IAU-1976/1980, so the frames differ by a small rotation (measured up to 3.6e-7 rad, 0.075", in
// 2049). A sign error in the equation of the equinoxes or a missing nutation is 100 times larger.
// The velocity reference is the velocity vector rotated as a direction, because astropy's
// finite-difference velocities are only good to about 1e-4 km/s here.
struct J2000Reference {
  double ds50_utc;
  State teme;
  V3 r_j2000, v_j2000;
};
const J2000Reference kJ2000References[] = {
    {27033.5,
     kLeo,
     {-6057.830404445084, -3457.407718742695, 2514.189264426829},
     {-3.415522882747862, 6.636551074045266, 2.540719441224151}},
    {19820.327411875103,  // 2004-04-06T07:51:28.386009, the Vallado et al. (2006) example
     {{5094.18016210, 6127.64465950, 6380.34453270}, {-4.746131487, 0.785818041, 5.531931288}},
     {5102.508959234253, 6123.011402618105, 6378.136925257229},
     {-4.7432201553747255, 0.7905364984444918, 5.533755728515792}},
    {9312.0, kGeo, {42162.81987874211, 331.0559111231507, 49.17170383806981},
     {-0.01687229718471926, 3.074553519816945, 0.010056807095111546}},
    {36525.75,
     {{0.0, 7000.0, 1000.0}, {-7.0, 0.0, 1.0}},
     {83.16230835473732, 6999.508955862705, 999.9792034171951},
     {-6.99459227520322, 0.07822155384730138, 1.0341954806423814}},
};

TEST(AstroFrames, TemeToJ2000AgreesWithAstropy) {
  constexpr double kModelTolerance = 5e-7;  // relative, about 0.1"
  for (const auto& ref : kJ2000References) {
    SCOPED_TRACE(ref.ds50_utc);
    State j2k;
    ASSERT_EQ(RotDateToJ2K(0, 106, UTCToTAI(ref.ds50_utc), ref.teme.r.data(), ref.teme.v.data(), j2k.r.data(),
                           j2k.v.data()),
              0);
    EXPECT_LE(distance(j2k.r, ref.r_j2000), kModelTolerance * norm(ref.r_j2000));
    EXPECT_LE(distance(j2k.v, ref.v_j2000), kModelTolerance * norm(ref.v_j2000));
    State teme;
    ASSERT_EQ(RotJ2KToDate(0, 106, UTCToTAI(ref.ds50_utc), j2k.r.data(), j2k.v.data(), teme.r.data(),
                           teme.v.data()),
              0);
    EXPECT_LE(distance(teme.r, ref.teme.r), 1e-12 * norm(ref.teme.r));
    EXPECT_LE(distance(teme.v, ref.teme.v), 1e-12 * norm(ref.teme.v));
  }
}

TEST(AstroFrames, J2000RotationTakesTtFromTai) {
  // The same TEME vector at TAI counts 32.184 s apart must differ by the precession over that
  // time only if TT were taken as TAI; compare with ERFA's own precession-nutation at TT.
  const double tai = 27033.5;
  const double tt = tai + 32.184 / 86400.0;
  double p[3][3], n[3][3], npb[3][3];
  eraPmat76(2433281.5, tt, p);
  eraNutm80(2433281.5, tt, n);
  eraRxr(n, p, npb);
  double dpsi, deps;
  eraNut80(2433281.5, tt, &dpsi, &deps);
  eraRz(dpsi * std::cos(eraObl80(2433281.5, tt)), npb);
  double r[3] = {1.0, 2.0, 3.0}, v[3] = {0.0, 0.0, 0.0}, out[3], vout[3];
  ASSERT_EQ(RotJ2KToDate(0, 106, tai, r, v, out, vout), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], npb[k][0] * 1.0 + npb[k][1] * 2.0 + npb[k][2] * 3.0, 1e-15);
}

TEST(AstroFrames, J2000RotationRefusals) {
  struct Case {
    int32_t model, n_terms;
    double ds50;
    const char* text;
  };
  for (const Case& c : {Case{1, 106, 27033.5, "model 1 is not 0"},
                        Case{std::numeric_limits<int32_t>::min(), 106, 27033.5, "model -2147483648 is not 0"},
                        Case{0, 4, 27033.5, "nTerms 4 is not 106"},
                        Case{0, 106, std::nan(""), "ds50 nan is not finite"},
                        Case{0, 106, -std::numeric_limits<double>::infinity(), "ds50 -inf is not finite"}}) {
    double out_r[3] = {7, 8, 9}, out_v[3] = {7, 8, 9};
    EXPECT_EQ(RotJ2KToDate(c.model, c.n_terms, c.ds50, kLeo.r.data(), kLeo.v.data(), out_r, out_v), 1);
    EXPECT_EQ(last_error(), std::string("RotJ2KToDate: ") + c.text);
    EXPECT_EQ(RotDateToJ2K(c.model, c.n_terms, c.ds50, kLeo.r.data(), kLeo.v.data(), out_r, out_v), 1);
    EXPECT_EQ(last_error(), std::string("RotDateToJ2K: ") + c.text);
    EXPECT_EQ(out_r[0], 7.0);
    EXPECT_EQ(out_v[2], 9.0);
  }
}

TEST(AstroFrames, NonFiniteInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  State out;
  ECIToEFGTime(nan, kLeo.r.data(), kLeo.v.data(), out.r.data(), out.v.data());
  EXPECT_TRUE(astrotest::all_nan(out.r.data(), 3) && astrotest::all_nan(out.v.data(), 3));
  EXPECT_EQ(last_error(), "ECIToEFGTime: ds50 nan is not finite");
  const V3 with_inf{inf, 0.0, 0.0};
  EFGToECRTime(27033.5, with_inf.data(), kLeo.v.data(), out.r.data(), out.v.data());
  EXPECT_TRUE(astrotest::all_nan(out.r.data(), 3) && astrotest::all_nan(out.v.data(), 3));
  EXPECT_EQ(last_error(), "EFGToECRTime: position or velocity is not finite");
  const V3 with_nan{nan, 0.0, 0.0};
  astrotest::mark_last_error();
  EFGToECITime(27033.5, kLeo.r.data(), with_nan.data(), out.r.data(), out.v.data());
  EXPECT_TRUE(astrotest::all_nan(out.v.data(), 3));
  EXPECT_TRUE(astrotest::last_error_untouched());
  // A NaN vector rotates to NaN with status 0; an infinite one is refused.
  double r[3] = {1, 1, 1}, v[3] = {1, 1, 1};
  EXPECT_EQ(RotDateToJ2K(0, 106, 27033.5, with_nan.data(), kLeo.v.data(), r, v), 0);
  EXPECT_TRUE(std::isnan(r[0]));
  EXPECT_EQ(RotDateToJ2K(0, 106, 27033.5, kLeo.r.data(), with_inf.data(), r, v), 1);
  EXPECT_EQ(last_error(), "RotDateToJ2K: position or velocity is not finite");
  // Absurd but finite dates: no crash; a result or a refusal.
  for (double t : {1e15, -1e300, 1e300}) {
    ECIToEFGTime(t, kLeo.r.data(), kLeo.v.data(), out.r.data(), out.v.data());
    EXPECT_TRUE(std::isfinite(out.r[0]) || last_error().rfind("ECIToEFGTime: ", 0) == 0) << t;
    const int32_t status = RotJ2KToDate(0, 106, t, kLeo.r.data(), kLeo.v.data(), r, v);
    EXPECT_TRUE(status == 0 ? std::isfinite(r[0]) : last_error().rfind("RotJ2KToDate: ", 0) == 0) << t;
  }
}

}  // namespace
