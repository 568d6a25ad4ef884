// Look angles from an Earth-fixed site, and RA/Dec between the equinox of date and J2000 / mean of
// date.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

using astrotest::angle_diff_deg;
using astrotest::kDeg;
using astrotest::kEarthRadius;
using astrotest::kOmegaEarth;
using astrotest::last_error;
using astrotest::V3;

enum { kRa, kDec, kAz, kEl, kRange, kRaRate, kDecRate, kAzRate, kElRate, kRangeRate };

struct Topo {
  double s[10];
};

Topo topo(double lst, double lat_deg, const V3& sen, const V3& sat, const V3& vel) {
  Topo t;
  ECIToTopoComps(lst, lat_deg, sen.data(), sat.data(), vel.data(), t.s);
  return t;
}

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

TEST(AstroTopocentric, HandComputedEquatorialSite) {
  // Site on the equator at local sidereal angle 0: east = +y, north = +z, up = +x.
  const V3 sen{kEarthRadius, 0.0, 0.0};
  {
    // Straight overhead, moving east: the zenith leaves azimuth and its rates at 0.
    const Topo t = topo(0.0, 0.0, sen, {kEarthRadius + 1000.0, 0.0, 0.0}, {0.0, 7.5, 0.0});
    const double expected[10] = {0.0, 0.0, 0.0, 90.0, 1000.0, (7.5 - kOmegaEarth * kEarthRadius) / 1000.0 * kRadToDeg,
                                 0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(t.s[k], expected[k], 1e-12) << k;
  }
  {
    // Due north on the horizon, moving east: the line of sight is the z axis.
    const Topo t = topo(0.0, 0.0, sen, {kEarthRadius, 0.0, 1000.0}, {0.0, 1.0, 0.0});
    const double expected[10] = {0.0, 90.0, 0.0, 0.0, 1000.0, 0.0, 0.0,
                                 (1.0 - kOmegaEarth * kEarthRadius) / 1000.0 * kRadToDeg, 0.0, 0.0};
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(t.s[k], expected[k], 1e-12) << k;
  }
  {
    // Due west, 30 degrees up, receding from the site along the line of sight at 1 km/s
    // (inertial); the site itself moves east at w R, which adds w R cos(30) to the range rate.
    const double c = std::cos(30.0 * kDeg), s = std::sin(30.0 * kDeg);
    const Topo t = topo(0.0, 0.0, sen, {kEarthRadius + 2000.0 * s, -2000.0 * c, 0.0}, {s, -c, 0.0});
    EXPECT_NEAR(t.s[kAz], 270.0, 1e-12);
    EXPECT_NEAR(t.s[kEl], 30.0, 1e-12);
    EXPECT_NEAR(t.s[kRange], 2000.0, 1e-9);
    EXPECT_NEAR(t.s[kRa], 300.0, 1e-12);
    EXPECT_NEAR(t.s[kDec], 0.0, 1e-12);
    EXPECT_NEAR(t.s[kRangeRate], 1.0 + c * kOmegaEarth * kEarthRadius, 1e-12);
  }
}

// Rates against central differences of the angles themselves: the satellite moves on a straight
// line, the site and its local axes turn with the Earth.
TEST(AstroTopocentric, RatesAreTheTimeDerivativesOfTheAngles) {
  struct Case {
    double lst, lat;
    V3 sat, vel;
  };
  const Case cases[] = {
      {0.3, 40.0, {5000.0, 3000.0, 4500.0}, {-3.0, 5.5, 3.2}},
      {2.0, -33.0, {-3000.0, 5500.0, -4200.0}, {6.0, 2.0, -3.0}},
      {4.5, 65.0, {1000.0, -20000.0, 30000.0}, {1.5, 0.5, -0.8}},
      {5.9, 5.0, {7000.0, -500.0, 300.0}, {0.2, 7.4, 0.1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lat);
    const double cp = std::cos(c.lat * kDeg);
    const V3 sen0{kEarthRadius * cp * std::cos(c.lst), kEarthRadius * cp * std::sin(c.lst),
                  kEarthRadius * std::sin(c.lat * kDeg)};
    auto at = [&](double tau) {
      const double a = kOmegaEarth * tau;
      const V3 sen{std::cos(a) * sen0[0] - std::sin(a) * sen0[1], std::sin(a) * sen0[0] + std::cos(a) * sen0[1],
                   sen0[2]};
      const V3 sat{c.sat[0] + c.vel[0] * tau, c.sat[1] + c.vel[1] * tau, c.sat[2] + c.vel[2] * tau};
      return topo(c.lst + a, c.lat, sen, sat, c.vel);
    };
    // Fourth-order central differences: truncation stays below 1e-10 at this step.
    const double h = 0.05;
    const Topo now = at(0.0), m2 = at(-2.0 * h), m1 = at(-h), p1 = at(h), p2 = at(2.0 * h);
    auto derivative = [&](int slot, bool angle) {
      auto d = [&](const Topo& a, const Topo& b) {
        return angle ? angle_diff_deg(a.s[slot], b.s[slot]) : a.s[slot] - b.s[slot];
      };
      return (8.0 * d(p1, m1) - d(p2, m2)) / (12.0 * h);
    };
    const int angle_slots[][2] = {{kRa, kRaRate}, {kDec, kDecRate}, {kAz, kAzRate}, {kEl, kElRate}};
    for (const auto& [angle, rate] : angle_slots) {
      const double numeric = derivative(angle, true);
      EXPECT_NEAR(now.s[rate], numeric, 1e-9 * std::max(1e-2, std::fabs(numeric))) << angle;
    }
    EXPECT_NEAR(now.s[kRangeRate], derivative(kRange, false), 1e-9);
  }
}

TEST(AstroTopocentric, ZeroDenominatorsGiveZeroNotNaN) {
  const V3 sen{kEarthRadius, 0.0, 0.0};
  const Topo same = topo(0.0, 0.0, sen, sen, {1.0, 2.0, 3.0});
  for (int k = 0; k < 10; ++k) EXPECT_EQ(same.s[k], 0.0) << k;
  // Line of sight along z from an off-equator site: RA, RA rate and Dec rate are 0.
  const Topo along_z = topo(1.0, 30.0, sen, {kEarthRadius, 0.0, -500.0}, {0.3, 0.2, 0.1});
  EXPECT_EQ(along_z.s[kRa], 0.0);
  EXPECT_EQ(along_z.s[kRaRate], 0.0);
  EXPECT_EQ(along_z.s[kDecRate], 0.0);
  EXPECT_EQ(along_z.s[kDec], -90.0);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(std::isfinite(along_z.s[k])) << k;
  // Zenith of a site at latitude 90 (up = +z): azimuth, its rate and the elevation rate are 0.
  const Topo zenith = topo(0.7, 90.0, {0.0, 0.0, 6356.75}, {0.0, 0.0, 7000.0}, {1.0, 0.0, 0.0});
  EXPECT_EQ(zenith.s[kEl], 90.0);
  EXPECT_EQ(zenith.s[kAz], 0.0);
  EXPECT_EQ(zenith.s[kAzRate], 0.0);
  EXPECT_EQ(zenith.s[kElRate], 0.0);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(std::isfinite(zenith.s[k])) << k;
}

TEST(AstroTopocentric, InertialSlotsIgnoreTheSiteAxes) {
  const V3 sen{3000.0, 4000.0, 3500.0}, sat{-2000.0, 9000.0, 1000.0}, vel{-5.0, -1.0, 4.0};
  const Topo a = topo(0.1, 10.0, sen, sat, vel), b = topo(3.0, -70.0, sen, sat, vel);
  for (int k : {kRa, kDec, kRange, kRaRate, kDecRate, kRangeRate}) EXPECT_EQ(a.s[k], b.s[k]) << k;
  EXPECT_NE(a.s[kAz], b.s[kAz]);
}

TEST(AstroTopocentric, RaDecToAzElAgreesWithTopocentricComponents) {
  for (double theta : {0.0, 1.3, 4.8949612128})
    for (double lat : {-60.0, 0.0, 35.0, 89.0})
      for (double lon : {-170.0, 0.0, 45.0, 180.0}) {
        const double lst = theta + lon * kDeg;
        const double cp = std::cos(lat * kDeg);
        const V3 sen{6370.0 * cp * std::cos(lst), 6370.0 * cp * std::sin(lst), 6370.0 * std::sin(lat * kDeg)};
        for (const V3& sat : {V3{7000.0, 100.0, 200.0}, V3{-3000.0, -6000.0, 2000.0}, V3{100.0, 42000.0, -3000.0}}) {
          const Topo t = topo(lst, lat, sen, sat, {0.0, 0.0, 0.0});
          double az, el;
          RaDecToAzEl(theta, lat, lon, t.s[kRa], t.s[kDec], &az, &el);
          EXPECT_NEAR(angle_diff_deg(az, t.s[kAz]), 0.0, 1e-9);
          EXPECT_NEAR(el, t.s[kEl], 1e-9);
          EXPECT_TRUE(az >= 0.0 && az < 360.0);
        }
      }
  const double t = 27033.5;
  double az_time, el_time, az, el;
  RaDecToAzElTime(t, 40.0, -105.0, 123.0, 20.0, &az_time, &el_time);
  RaDecToAzEl(ThetaGrnwchFK5(UTCToUT1(t)), 40.0, -105.0, 123.0, 20.0, &az, &el);
  EXPECT_EQ(az_time, az);
  EXPECT_EQ(el_time, el);
}

TEST(AstroTopocentric, NonFiniteInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  astrotest::mark_last_error();
  const Topo t_nan = topo(0.0, nan, {kEarthRadius, 0.0, 0.0}, {7000.0, 0.0, 0.0}, {0.0, 7.0, 0.0});
  EXPECT_TRUE(astrotest::all_nan(t_nan.s, 10));
  EXPECT_TRUE(astrotest::last_error_untouched());
  const Topo t_inf = topo(0.0, 0.0, {kEarthRadius, 0.0, 0.0}, {inf, 0.0, 0.0}, {0.0, 7.0, 0.0});
  EXPECT_TRUE(astrotest::all_nan(t_inf.s, 10));
  EXPECT_EQ(last_error(), "ECIToTopoComps: an input is not finite");
  double az = 1.0, el = 1.0;
  RaDecToAzEl(0.0, 0.0, 0.0, -inf, 0.0, &az, &el);
  EXPECT_TRUE(std::isnan(az) && std::isnan(el));
  EXPECT_EQ(last_error(), "RaDecToAzEl: an input is not finite");
  RaDecToAzElTime(inf, 0.0, 0.0, 0.0, 0.0, &az, &el);
  EXPECT_TRUE(std::isnan(az) && std::isnan(el));
  EXPECT_EQ(last_error(), "RaDecToAzElTime: ds50 inf is not finite");
}

// --- RA/Dec between the equinox of date and J2000 or the mean equinox of date ---

struct RaDec {
  double ra, dec;
};

RaDec rotate(bool to_equinox, int32_t code, double t, RaDec in) {
  RaDec out{-1.0, -1.0};
  const int32_t status = to_equinox ? RotRADec_DateToEqnx(106, code, t, in.ra, in.dec, &out.ra, &out.dec)
                                    : RotRADec_EqnxToDate(106, code, t, in.ra, in.dec, &out.ra, &out.dec);
  EXPECT_EQ(status, 0) << last_error();
  return out;
}

TEST(AstroRaDecEquinox, RoundTripsForBothEquinoxes) {
  for (int32_t code : {1, 2})
    for (double t : {9312.0, 27033.5, 36525.75})
      for (double ra : {0.0, 45.0, 179.99, 359.999})
        for (double dec : {-89.9, -30.0, 0.0, 60.0, 89.9}) {
          const RaDec eq = rotate(true, code, t, {ra, dec});
          EXPECT_TRUE(eq.ra >= 0.0 && eq.ra < 360.0);
          const RaDec back = rotate(false, code, t, eq);
          EXPECT_NEAR(angle_diff_deg(back.ra, ra) * std::cos(dec * kDeg), 0.0, 1e-9);
          EXPECT_NEAR(back.dec, dec, 1e-9);
        }
}

TEST(AstroRaDecEquinox, J2000DirectionMatchesTheStateRotation) {
  const double t = 27033.5;
  const RaDec date{209.9994144048787, 19.705485171441065};
  const double cd = std::cos(date.dec * kDeg);
  const double u[3] = {cd * std::cos(date.ra * kDeg), cd * std::sin(date.ra * kDeg), std::sin(date.dec * kDeg)};
  double r[3], v[3];
  ASSERT_EQ(RotDateToJ2K(0, 106, UTCToTAI(t), u, u, r, v), 0);
  const RaDec j2k = rotate(true, 2, t, date);
  EXPECT_NEAR(j2k.ra, std::atan2(r[1], r[0]) * kRadToDeg + 360.0, 1e-11);
  EXPECT_NEAR(j2k.dec, std::atan2(r[2], std::hypot(r[0], r[1])) * kRadToDeg, 1e-11);
}

// TEME -> mean equator and equinox of date against astropy 8.0.3 (TEME -> PrecessedGeocentric
// with equinox = obstime, UT1 = UTC). astropy precesses with IAU-2006 (bias included) and nutates
// with IAU-2000A; this library uses IAU-1976/1980 without bias, so directions differ by
// up to 0.13" (in 2049, mostly the 0.3"/century correction IAU-2000 made to the precession rate).
// Dropping the nutation or the equation of the equinoxes moves them by 10" or more.
TEST(AstroRaDecEquinox, MeanOfDateAgreesWithAstropy) {
  struct Case {
    double t;
    RaDec teme, mod;
  };
  const Case cases[] = {
      {27033.5, {209.9994144048787, 19.705485171441065}, {209.99859138389326, 19.706079342172487}},
      {19820.327411875103, {50.261764418144104, 38.68373296465469}, {50.26364139261018, 38.68303702480534}},
      {9312.0, {0.13588765791996998, -0.06794373341581811}, {0.13591149441105405, -0.06963185793925976}},
      {36525.75, {90.0, 8.130102354155976}, {89.99972522680403, 8.131580725236754}},
  };
  constexpr double kModelTolerance = 0.2 / 3600.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const RaDec mod = rotate(true, 1, c.t, c.teme);
    EXPECT_NEAR(angle_diff_deg(mod.ra, c.mod.ra) * std::cos(c.mod.dec * kDeg), 0.0, kModelTolerance);
    EXPECT_NEAR(mod.dec, c.mod.dec, kModelTolerance);
  }
}

TEST(AstroRaDecEquinox, Refusals) {
  struct Case {
    int32_t n_terms, code;
    double t;
    const char* text;
  };
  for (const Case& c : {Case{105, 2, 27033.5, "nTerms 105 is not 106"}, Case{106, 0, 27033.5, "unknown equinox code 0"},
                        Case{106, 3, 27033.5, "unknown equinox code 3"},
                        Case{106, 1, std::nan(""), "ds50 nan is not finite"}}) {
    double ra = 7.0, dec = 8.0;
    EXPECT_EQ(RotRADec_DateToEqnx(c.n_terms, c.code, c.t, 10.0, 20.0, &ra, &dec), 1);
    EXPECT_EQ(last_error(), std::string("RotRADec_DateToEqnx: ") + c.text);
    EXPECT_EQ(RotRADec_EqnxToDate(c.n_terms, c.code, c.t, 10.0, 20.0, &ra, &dec), 1);
    EXPECT_EQ(last_error(), std::string("RotRADec_EqnxToDate: ") + c.text);
    EXPECT_EQ(ra, 7.0);
    EXPECT_EQ(dec, 8.0);
  }
}

}  // namespace
