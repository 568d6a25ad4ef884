// ECIToTopoComps, RaDecToAzEl, RaDecToAzElTime: the look angles of a satellite from a site fixed to
// the rotating Earth. RA/Dec and their rates use the inertial relative velocity; azimuth and
// elevation rates the one seen in the rotating frame, since that is what a mount tracks.
#include <cmath>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "astro/earth_orientation.hpp"
#include "astro/input_checks.hpp"
#include "astro/local_axes.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

namespace sa = saal::astro;
using sa::Vec3;

// Slots of the 10-element topo array; kTopoSize must stay equal to that length. Angles are in
// degrees, and rates in degrees per time unit of the input velocity.
enum TopoSlot { kRa = 0, kDec, kAz, kEl, kRange, kRaRate, kDecRate, kAzRate, kElRate, kRangeRate, kTopoSize };

// Velocity of a point fixed to the Earth, w z x r.
Vec3 earth_fixed_velocity(const Vec3& r) {
  // Computes w z x r = (-w y, w x, 0).
  constexpr double w = saal::kEarthRotationRadPerSec;
  return {-w * r[1], w * r[0], 0.0};
}

// NaN inputs give all-NaN output quietly, while infinities are reported. topo is written only once
// every slot is finite.
void topo_components(double lst_rad, double lat_deg, const double sen_pos[3], const double sat_pos[3],
                     const double sat_vel[3], double topo[kTopoSize]) {
  const sa::Finiteness f = sa::worse(sa::classify({lst_rad, lat_deg}), sa::classify(sen_pos, 3),
                                     sa::classify(sat_pos, 3), sa::classify(sat_vel, 3));
  if (f != sa::Finiteness::Finite) {
    sa::fill_nan(topo, kTopoSize);
    if (f == sa::Finiteness::HasInfinity) saal::fail("ECIToTopoComps", "an input is not finite");
    return;
  }
  const Vec3 sen = sa::load(sen_pos), sat = sa::load(sat_pos), v = sa::load(sat_vel);
  const Vec3 rho = sat - sen;
  // The satellite's inertial velocity minus the site's own rotational velocity.
  const Vec3 rho_dot = v - earth_fixed_velocity(sen);       // inertial
  // Equals (v - w x sen) - w x rho. That is the relative velocity less the frame rotation applied
  // to the line of sight.
  const Vec3 rho_dot_rot = v - earth_fixed_velocity(sat);   // seen from the rotating Earth
  // Zero-initialised, so slots skipped by the guards below keep the 0 the existing comment
  // promises.
  double out[kTopoSize] = {};
  const double range2 = sa::dot(rho, rho);
  // Every zero denominator gives 0 in its slot, never NaN: the site on the satellite gives all
  // zeros, a line of sight along the z axis or the zenith leaves the undefined angles at 0.
  if (range2 > 0.0) {
    const double range = std::sqrt(range2);
    const double rho_rho_dot = sa::dot(rho, rho_dot);
    const double xy2 = rho[0] * rho[0] + rho[1] * rho[1];
    const double xy = std::sqrt(xy2);
    // Stays defined when xy = 0, giving +90 or -90.
    out[kDec] = std::atan2(rho[2], xy) * sa::kDegPerRad;
    out[kRange] = range;
    // Range rate is the projection of the inertial relative velocity on the line of sight.
    out[kRangeRate] = rho_rho_dot / range;
    if (xy2 > 0.0) {
      out[kRa] = sa::wrap_degrees(std::atan2(rho[1], rho[0]) * sa::kDegPerRad);
      // d/dt atan2(y, x) = (x ydot - y xdot) / (x^2 + y^2).
      out[kRaRate] = (rho[0] * rho_dot[1] - rho[1] * rho_dot[0]) / xy2 * sa::kDegPerRad;
      // This equals the derivative of atan2(z, xy), (zdot xy^2 - z (x xdot + y ydot)) / (range^2
      // xy), rearranged using rho.rho_dot.
      out[kDecRate] = (rho_dot[2] - rho[2] * rho_rho_dot / range2) / xy * sa::kDegPerRad;
    }
    // The site frame comes from lst and the geodetic latitude alone; sen_pos enters only through
    // rho.
    const sa::LocalAxes axes = sa::local_axes(lst_rad, lat_deg);
    const double e = sa::dot(rho, axes.east), n = sa::dot(rho, axes.north), u = sa::dot(rho, axes.up);
    const double e_dot = sa::dot(rho_dot_rot, axes.east), n_dot = sa::dot(rho_dot_rot, axes.north),
                 u_dot = sa::dot(rho_dot_rot, axes.up);
    const double horizontal2 = e * e + n * n;
    const double horizontal = std::sqrt(horizontal2);
    out[kEl] = std::atan2(u, horizontal) * sa::kDegPerRad;
    if (horizontal2 > 0.0) {
      // Azimuth is measured from north towards east.
      out[kAz] = sa::wrap_degrees(std::atan2(e, n) * sa::kDegPerRad);
      out[kAzRate] = (e_dot * n - e * n_dot) / horizontal2 * sa::kDegPerRad;
      // This is the same derivative form as the declination rate, here in the east-north-up axes
      // with the rotating-frame velocity.
      out[kElRate] = (u_dot * horizontal2 - u * (e * e_dot + n * n_dot)) / (range2 * horizontal) * sa::kDegPerRad;
    }
  }
  // Finite inputs can still overflow, for example range2 or xy2. Such results go to all-NaN and
  // are reported.
  if (sa::classify(out, kTopoSize) != sa::Finiteness::Finite) {
    sa::fill_nan(topo, kTopoSize);
    saal::fail("ECIToTopoComps", "positions or velocity too large for the geometry");
    return;
  }
  for (int k = 0; k < kTopoSize; ++k) topo[k] = out[k];
}

// Azimuth and elevation of the direction (RA, Dec) seen from Greenwich angle theta, latitude and
// longitude.
void az_el_of_direction(const char* fn, double theta_rad, double lat_deg, double lon_deg, double ra_deg,
                        double dec_deg, double* az_deg, double* el_deg) {
  // NaN inputs give NaN az/el quietly, while any infinity is reported.
  const sa::Finiteness f = sa::classify({theta_rad, lat_deg, lon_deg, ra_deg, dec_deg});
  if (f != sa::Finiteness::Finite) {
    sa::fill_nan(az_deg, 1);
    sa::fill_nan(el_deg, 1);
    if (f == sa::Finiteness::HasInfinity) saal::fail(fn, "an input is not finite");
    return;
  }
  // Local sidereal angle = Greenwich angle + longitude in radians.
  const double lst_rad = theta_rad + sa::reduced_radians(lon_deg);
  const sa::SinCos ra = sa::sin_cos_degrees(ra_deg), dec = sa::sin_cos_degrees(dec_deg);
  // Unit vector of the RA/Dec direction. It is projected on the site's east, north and up axes,
  // and when it is exactly at the zenith or nadir the azimuth stays 0.
  const Vec3 dir{dec.cos * ra.cos, dec.cos * ra.sin, dec.sin};
  const sa::LocalAxes axes = sa::local_axes(lst_rad, lat_deg);
  const double e = sa::dot(dir, axes.east), n = sa::dot(dir, axes.north), u = sa::dot(dir, axes.up);
  const double horizontal2 = e * e + n * n;
  *az_deg = horizontal2 > 0.0 ? sa::wrap_degrees(std::atan2(e, n) * sa::kDegPerRad) : 0.0;
  *el_deg = std::atan2(u, std::sqrt(horizontal2)) * sa::kDegPerRad;
}

// The NaN outputs shared by every failure path of both az/el functions.
void fill_nan_az_el(double* az_deg, double* el_deg) {
  sa::fill_nan(az_deg, 1);
  sa::fill_nan(el_deg, 1);
}

}  // namespace

extern "C" SAAL_API void ECIToTopoComps(double lstRad, double latDeg, const double senPos[3], const double satPos[3],
                                        const double satVel[3], double topo[10]) {
  saal::value_call(
      "ECIToTopoComps", [&] { topo_components(lstRad, latDeg, senPos, satPos, satVel, topo); },
      [&] { sa::fill_nan(topo, kTopoSize); });
}

extern "C" SAAL_API void RaDecToAzEl(double thetaGRad, double latDeg, double lonDeg, double raDeg, double decDeg,
                                     double* azDeg, double* elDeg) {
  saal::value_call(
      "RaDecToAzEl",
      [&] {
        az_el_of_direction("RaDecToAzEl", thetaGRad, latDeg, lonDeg, raDeg, decDeg, azDeg, elDeg);
      },
      [&] { fill_nan_az_el(azDeg, elDeg); });
}

// Like RaDecToAzEl, but the Greenwich angle is derived from a UTC date first; a non-finite date or
// angle gives NaN and is reported.
extern "C" SAAL_API void RaDecToAzElTime(double ds50Utc, double latDeg, double lonDeg, double raDeg, double decDeg,
                                         double* azDeg, double* elDeg) {
  constexpr const char* fn = "RaDecToAzElTime";
  saal::value_call(
      fn,
      [&] {
        if (!std::isfinite(ds50Utc)) {
          fill_nan_az_el(azDeg, elDeg);
          saal::fail(fn, "ds50 ", ds50Utc, " is not finite");
          return;
        }
        const double theta = sa::greenwich_angle_at_utc(ds50Utc);
        if (!std::isfinite(theta)) {
          fill_nan_az_el(azDeg, elDeg);
          saal::fail(fn, "no Greenwich angle at ds50 ", ds50Utc);
          return;
        }
        az_el_of_direction(fn, theta, latDeg, lonDeg, raDeg, decDeg, azDeg, elDeg);
      },
      [&] { fill_nan_az_el(azDeg, elDeg); });
}
