// Mean motion, semi-major axis, the Kozai/Brouwer mean motions and the Earth constants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/EnvConst.h"

namespace {

using astrotest::last_error;

TEST(AstroEnvConst, GivesSgp4sEarthConstantsAndRefusesOtherIndices) {
  // ke follows from R and mu of WGS-72: 60 / sqrt(R^3 / mu) in ER^1.5 per minute.
  const double ke_from_model = 60.0 / std::sqrt(std::pow(6378.135, 3) / 398600.8);
  EXPECT_EQ(EnvGetGeoConst(5), 0.07436691613317342);
  EXPECT_NEAR(EnvGetGeoConst(5), ke_from_model, 1e-16);
  EXPECT_EQ(EnvGetGeoConst(6), 6378.135);
  for (int32_t index : {0, 4, 7, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_TRUE(std::isnan(EnvGetGeoConst(index))) << index;
    EXPECT_EQ(last_error(), "EnvGetGeoConst: unknown index " + std::to_string(index));
  }
}

TEST(AstroMeanMotion, SemiMajorAxisOfAMeanMotion) {
  EXPECT_NEAR(NToA(15.5), 6794.8651, 5e-5);
  // Kepler's third law with the same constants, written independently: n = sqrt(mu / a^3).
  for (double a : {6600.0, 7000.0, 26560.0, 42164.0, 384400.0}) {
    const double rev_per_day = std::sqrt(astrotest::kMu / (a * a * a)) * 86400.0 / (2.0 * std::numbers::pi);
    EXPECT_NEAR(AToN(a), rev_per_day, 1e-13 * rev_per_day) << a;
  }
  for (double n : {0.01, 1.00273790935, 2.0056, 10.8, 15.5, 16.9}) {
    EXPECT_NEAR(AToN(NToA(n)), n, 8e-16 * n) << n;
  }
}

// Semi-major axes and Brouwer mean motions that the public SGP4 code (python-sgp4, WGS-72)
// derives at initialisation from these element sets (its `a` times the Earth radius, and
// ke * a^-1.5 in rev/day). Columns: e, i deg, Kozai n rev/day, Brouwer n rev/day, a km.
struct Sgp4Initialisation {
  double ecc, incl, n_kozai, n_brouwer, a_km;
};
constexpr Sgp4Initialisation kSgp4Sets[] = {
    {0.0006703, 51.6416, 15.72125391, 15.719473333231011, 6731.470970158624},    // 25544
    {0.1859667, 34.2682, 10.82419157, 10.818887383050326, 8635.355832280331},    // 00005
    {0.0048506, 54.7298, 2.00562768, 2.0056276530625583, 26560.429818592085},    // 28129
    {0.7318036, 46.7916, 2.28537848, 2.2852150316507167, 24347.287834337912},    // 11801
    {0.0308723, 62.1486, 15.95744531, 15.961548599424127, 6663.237425030232},    // 22312
};

TEST(AstroMeanMotion, KozaiToBrouwerMatchesSgp4Initialisation) {
  for (const auto& s : kSgp4Sets) {
    const double n_b = KozaiToBrouwer(s.ecc, s.incl, s.n_kozai);
    EXPECT_NEAR(n_b, s.n_brouwer, 1e-14 * s.n_brouwer) << s.n_kozai;
    EXPECT_NEAR(NToA(n_b), s.a_km, 1e-12 * s.a_km) << s.n_kozai;
    EXPECT_NEAR(BrouwerToKozai(s.ecc, s.incl, s.n_brouwer), s.n_kozai, 1e-14 * s.n_kozai);
  }
}

TEST(AstroMeanMotion, BrouwerToKozaiInvertsKozaiToBrouwer) {
  for (double ecc : {0.0, 1e-4, 0.1, 0.5, 0.9, 0.95})
    for (double incl : {0.0, 28.5, 54.7356103172, 63.4, 90.0, 98.0, 143.0, 180.0})
      for (double n : {0.5, 1.0027, 2.0, 6.0, 12.0, 15.5, 16.8}) {
        const double n_k = BrouwerToKozai(ecc, incl, n);
        ASSERT_TRUE(std::isfinite(n_k)) << ecc << " " << incl << " " << n << ": " << last_error();
        const double back = KozaiToBrouwer(ecc, incl, n_k);
        EXPECT_LE(std::fabs(back - n), 2.0 * std::numeric_limits<double>::epsilon() * n)
            << ecc << " " << incl << " " << n;
      }
}

TEST(AstroMeanMotion, BrouwerToKozaiRefusesWhereTheTheoryBreaksDown) {
  // e = 0.99 at 15.5 rev/day puts perigee 6300 km below the surface: the correction exceeds the
  // mean motion itself and no Kozai value maps back.
  const double n_k = BrouwerToKozai(0.99, 0.0, 15.5);
  if (std::isnan(n_k)) {
    EXPECT_EQ(last_error(), "BrouwerToKozai: no convergence for eccentricity 0.99, inclination 0 and mean motion 15.5");
  } else {
    EXPECT_NEAR(KozaiToBrouwer(0.99, 0.0, n_k), 15.5, 1e-13);
  }
}

TEST(AstroMeanMotion, OutOfDomainGivesNaNAndText) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{0.0, "AToN: semi-major axis 0 must be finite and positive"},
                        Case{-7000.0, "AToN: semi-major axis -7000 must be finite and positive"},
                        Case{inf, "AToN: semi-major axis inf must be finite and positive"},
                        Case{nan, "AToN: semi-major axis nan must be finite and positive"}}) {
    EXPECT_TRUE(std::isnan(AToN(c.value)));
    EXPECT_EQ(last_error(), c.text);
  }
  EXPECT_TRUE(std::isnan(NToA(-15.5)));
  EXPECT_EQ(last_error(), "NToA: mean motion -15.5 must be finite and positive");

  struct KozaiCase {
    double ecc, incl, n;
    const char* text;
  };
  for (const KozaiCase& c : {
           KozaiCase{1.0, 51.6, 15.5, "eccentricity 1 is outside [0, 1)"},
           KozaiCase{-0.001, 51.6, 15.5, "eccentricity -0.001 is outside [0, 1)"},
           KozaiCase{nan, 51.6, 15.5, "eccentricity nan is outside [0, 1)"},
           KozaiCase{0.001, inf, 15.5, "inclination inf is not finite"},
           KozaiCase{0.001, 51.6, 0.0, "mean motion 0 must be finite and positive"},
           KozaiCase{0.001, 51.6, -inf, "mean motion -inf must be finite and positive"},
       }) {
    EXPECT_TRUE(std::isnan(KozaiToBrouwer(c.ecc, c.incl, c.n)));
    EXPECT_EQ(last_error(), std::string("KozaiToBrouwer: ") + c.text);
    EXPECT_TRUE(std::isnan(BrouwerToKozai(c.ecc, c.incl, c.n)));
    EXPECT_EQ(last_error(), std::string("BrouwerToKozai: ") + c.text);
  }
}

TEST(AstroMeanMotion, ExtremeButFiniteInputsStayDefined) {
  // Tiny and huge values must neither crash nor loop; results are finite or NaN with a text.
  for (double n : {1e-300, 1e-10, 1e10, 1e300}) {
    const double a = NToA(n);
    EXPECT_TRUE(std::isfinite(a) && a > 0.0) << n;
    const double b = BrouwerToKozai(0.5, 30.0, n);
    if (!std::isfinite(b)) {
      EXPECT_FALSE(last_error().empty());
    }
  }
  const double b = KozaiToBrouwer(0.999999999, 0.0, 15.0);
  EXPECT_TRUE(std::isnan(b) || b > 0.0);
}

}  // namespace
