/*
 * Supplies the Earth-orientation pieces that the frame and geodetic conversions share: the FK5
 * Greenwich angle of a UTC instant via UT1, the polar-motion matrix that ERFA builds from the
 * loaded pole offsets, and the TEME/EFG rotation about z with its Earth-rotation velocity term.
 */
#include "astro/earth_orientation.hpp"

#include <erfa.h>

#include <cmath>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "saal/TimeFunc.h"
#include "time/time_scales.hpp"

namespace saal::astro {

double greenwich_angle_at_utc(double ds50_utc) { return ThetaGrnwchFK5(UTCToUT1(ds50_utc)); }

void polar_motion_matrix(double ds50_utc, double w[3][3]) {
  double xp_arcsec = 0.0, yp_arcsec = 0.0;
  timescales::polar_motion(ds50_utc, xp_arcsec, yp_arcsec);
  // The offsets come in arcseconds and ERFA wants radians; the TIO locator s' is passed as 0.
  eraPom00(xp_arcsec * kRadPerArcsec, yp_arcsec * kRadPerArcsec, 0.0, w);
}

void efg_from_teme(double theta, const Vec3& r, const Vec3& v, Vec3& r_efg, Vec3& v_efg) {
  const double c = std::cos(theta), s = std::sin(theta);
  constexpr double w = kEarthRotationRadPerSec;
  r_efg = rotate_z(c, s, r);
  const Vec3 v_rot = rotate_z(c, s, v);
  // v_EFG = R3(theta) v - w z x r_EFG
  v_efg = {v_rot[0] + w * r_efg[1], v_rot[1] - w * r_efg[0], v_rot[2]};
}

void teme_from_efg(double theta, const Vec3& r_efg, const Vec3& v_efg, Vec3& r, Vec3& v) {
  const double c = std::cos(theta), s = std::sin(theta);
  constexpr double w = kEarthRotationRadPerSec;
  // For example, at r_efg = (7000, 0, 0) km the rotation term adds 7000 x 7.2921e-5 = 0.5105 km/s
  // to y, undoing the subtraction that efg_from_teme makes.
  const Vec3 v_inertial{v_efg[0] - w * r_efg[1], v_efg[1] + w * r_efg[0], v_efg[2]};
  r = rotate_z(c, -s, r_efg);
  v = rotate_z(c, -s, v_inertial);
}

}  // namespace saal::astro
