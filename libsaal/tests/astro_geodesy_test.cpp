// TEME position <-> geodetic latitude, longitude and height on the WGS-72 ellipsoid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

using astrotest::last_error;
using astrotest::V3;

// EFG position in km, with geodetic latitude and longitude in degrees and height in km.
struct Geodetic {
  V3 efg;
  double lat, lon, height;
};

// astropy 8.0.3: EarthLocation.from_geocentric(x, y, z).to_geodetic('WGS72').
const Geodetic kAstropyWgs72[] = {
    {{6378.135, 0.0, 0.0}, 0.0, 0.0, 0.0},
    {{-2000.0, -5000.0, 3000.0}, 29.291039368765905, -111.80140948635182, -208.63586901644211},
    {{1000.0, 2000.0, -6300.0}, -70.57375267953404, 63.43494882292201, 325.9248995751368},
    {{0.0, 42164.0, 10.0}, 0.013602565616760483, 90.0, 35785.86618704779},
    {{5000.0, 5000.0, 0.1}, 0.0008152071537340709, 45.0, 692.9328125768775},
    {{-1.0, 0.001, -6356.7}, -89.99104688779911, 179.9427042395855, -0.05044188541055371},
    {{3000.0, -4000.0, -2000.0}, -21.959034392609556, -53.13010235415601, -990.0046122797896},
    {{100.0, 100.0, 40000.0}, 89.79764639499597, 45.0, 33643.49921173686},
};

TEST(AstroGeodesy, AgreesWithAstropyOnWgs72) {
  for (const Geodetic& g : kAstropyWgs72) {
    double llh[3];
    // A Greenwich angle of 0 makes the input vector be read directly as Earth-fixed.
    XYZToLLH(0.0, g.efg.data(), llh);
    EXPECT_NEAR(llh[0], g.lat, 1e-11);
    EXPECT_NEAR(llh[1], g.lon, 1e-11);
    EXPECT_NEAR(llh[2], g.height, 1e-9);
  }
}

TEST(AstroGeodesy, GreenwichAngleTurnsTheLongitude) {
  // Point on the TEME x axis: at angle theta the Greenwich meridian is theta east of it.
  const V3 r{7000.0, 0.0, 0.0};
  double llh[3];
  // Rotating by theta = 0.5 rad leaves a point on the TEME x axis at longitude -theta, about
  // -28.65 degrees.
  XYZToLLH(0.5, r.data(), llh);
  EXPECT_NEAR(llh[1], -0.5 * 180.0 / std::numbers::pi, 1e-12);
  const double t = 27033.5;
  double by_time[3], by_angle[3];
  XYZToLLHTime(t, r.data(), by_time);
  XYZToLLH(ThetaGrnwchFK5(UTCToUT1(t)), r.data(), by_angle);
  // Exact equality shows that the time variant is the angle variant evaluated at the FK5 Greenwich
  // angle of UT1.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(by_time[k], by_angle[k]);
}

// Longitude is in (-180, 180]: y = -0.0 must give +180, not -180.
TEST(AstroGeodesy, LongitudeBranchIsPlus180AndAxesAreDefined) {
  double llh[3];
  const V3 west{-7000.0, -0.0, 0.0};
  XYZToLLH(0.0, west.data(), llh);
  EXPECT_EQ(llh[1], 180.0);
  // theta = pi turns (7000, 0, 0) onto the negative x axis with a tiny negative y.
  const V3 east{7000.0, 0.0, 0.0};
  // After a rotation by pi, y is about -8.6e-13 km, yet the longitude must still come out as +180,
  // not near -180.
  XYZToLLH(std::numbers::pi, east.data(), llh);
  EXPECT_EQ(llh[1], 180.0);
  const V3 pole{0.0, 0.0, 7000.0};
  XYZToLLH(1.0, pole.data(), llh);
  EXPECT_EQ(llh[0], 90.0);
  EXPECT_EQ(llh[1], 0.0);
  // Polar radius of WGS-72, from the equatorial radius and a flattening of 1/298.26.
  const double b = 6378.135 * (1.0 - 1.0 / 298.26);
  EXPECT_NEAR(llh[2], 7000.0 - b, 1e-9);
  // The origin is given latitude 90, longitude 0 and height -b, not NaN.
  const V3 origin{0.0, 0.0, 0.0};
  XYZToLLH(0.0, origin.data(), llh);
  EXPECT_EQ(llh[0], 90.0);
  EXPECT_EQ(llh[1], 0.0);
  EXPECT_NEAR(llh[2], -b, 1e-9);
}

TEST(AstroGeodesy, GeodeticRoundTrips) {
  const double t = 27033.5;
  for (double lat : {-90.0, -89.9999, -45.0, -1e-9, 0.0, 30.0, 66.5, 89.99, 90.0})
    for (double lon : {-179.999, -90.0, 0.0, 12.5, 135.0, 180.0})
      for (double height : {-10.0, 0.0, 0.5, 400.0, 20000.0, 40000.0}) {
        const double llh[3] = {lat, lon, height};
        double r[3], back[3];
        LLHToXYZTime(t, llh, r);
        XYZToLLHTime(t, r, back);
        EXPECT_NEAR(back[0], lat, 1e-9);
        // At the poles longitude is undefined, so it is checked only off the poles; its range is
        // checked everywhere.
        if (std::fabs(lat) < 90.0) {
          EXPECT_NEAR(astrotest::angle_diff_deg(back[1], lon), 0.0, 1e-9) << lat << " " << lon << " " << height;
        }
        EXPECT_NEAR(back[2], height, 1e-9);
        EXPECT_TRUE(back[1] > -180.0 && back[1] <= 180.0);
      }
}

TEST(AstroGeodesy, LatitudesBeyondThePoleFollowTheTrigonometry) {
  // Latitude 100 is not clamped: it gives the same point as latitude 80 on the opposite meridian.
  const double beyond[3] = {100.0, 0.0, 10.0}, mirrored[3] = {80.0, 180.0, 10.0};
  double a[3], b[3];
  LLHToXYZTime(27033.5, beyond, a);
  LLHToXYZTime(27033.5, mirrored, b);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9);
}

TEST(AstroGeodesy, NonFiniteInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  double llh[3];
  const V3 with_nan{nan, 0.0, 0.0};
  astrotest::mark_last_error();
  XYZToLLH(0.0, with_nan.data(), llh);
  EXPECT_TRUE(astrotest::all_nan(llh, 3));  // ERFA alone would report latitude 90 here
  EXPECT_TRUE(astrotest::last_error_untouched());
  const V3 r{7000.0, 0.0, 0.0};
  XYZToLLH(inf, r.data(), llh);
  EXPECT_TRUE(astrotest::all_nan(llh, 3));
  EXPECT_EQ(last_error(), "XYZToLLH: Greenwich angle or position is not finite");
  XYZToLLHTime(nan, r.data(), llh);
  EXPECT_TRUE(astrotest::all_nan(llh, 3));
  EXPECT_EQ(last_error(), "XYZToLLHTime: ds50 nan is not finite");
  double pos[3];
  const double bad_llh[3] = {0.0, -inf, 0.0};
  LLHToXYZTime(27033.5, bad_llh, pos);
  EXPECT_TRUE(astrotest::all_nan(pos, 3));
  EXPECT_EQ(last_error(), "LLHToXYZTime: latitude, longitude or height is not finite");
  // Huge positions: a result or NaN with a text, never a crash.
  const V3 huge{1e300, -1e300, 1e300};
  // Either a finite result or NaN together with the exact message is accepted.
  XYZToLLH(0.0, huge.data(), llh);
  if (!std::isfinite(llh[0])) {
    EXPECT_EQ(last_error(), "XYZToLLH: position is too large for the geodetic conversion");
  }
}

}  // namespace
