// XYZToLLH, XYZToLLHTime, LLHToXYZTime: TEME position <-> geodetic latitude, east longitude and
// height on the WGS-72 ellipsoid.
#include <erfa.h>

#include <cmath>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "astro/earth_orientation.hpp"
#include "astro/input_checks.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

namespace sa = saal::astro;

enum LlhSlot { kLat = 0, kLon = 1, kHeight = 2 };

// ERFA's closed-form solution leaves latitude errors up to about 1.4e-9 degrees at heights of a
// few Earth radii. One step of tan(phi) = (z + e^2 N sin(phi)) / p, which contracts errors by the
// factor e^2 N / (N + h) < 0.007, brings them to rounding; the height then follows in the form
// p cos(phi) + z sin(phi) - a sqrt(1 - e^2 sin^2(phi)), which holds at every latitude.
void polish_latitude(const sa::Vec3& efg, double& phi, double& height) {
  const double p = std::hypot(efg[0], efg[1]);
  if (!(p > 0.0)) return;  // on the axis ERFA's pole case is exact
  constexpr double f = saal::kFlattening;
  constexpr double e2 = (2.0 - f) * f;
  constexpr double a = saal::kEarthRadiusKm;
  const double s0 = std::sin(phi);
  const double n = a / std::sqrt(1.0 - e2 * s0 * s0);
  phi = std::atan2(efg[2] + e2 * n * s0, p);
  const double s = std::sin(phi), c = std::cos(phi);
  height = p * c + efg[2] * s - a * std::sqrt(1.0 - e2 * s * s);
}

// llh from a TEME position at Greenwich angle theta. NaN inputs give NaN quietly.
void geodetic_from_teme(const char* fn, double theta, const double pos[3], double llh[3]) {
  const sa::Finiteness f = sa::worse(sa::classify({theta}), sa::classify(pos, 3));
  if (f != sa::Finiteness::Finite) {
    sa::fill_nan(llh, 3);
    if (f == sa::Finiteness::HasInfinity) saal::fail(fn, "Greenwich angle or position is not finite");
    return;
  }
  sa::Vec3 efg = sa::rotate_z(std::cos(theta), std::sin(theta), sa::load(pos));
  double elong = 0.0, phi = 0.0, height = 0.0;
  // On the z axis ERFA gives longitude 0; at the origin its pole case gives latitude 90 and
  // height -b, both finite.
  eraGc2gde(saal::kEarthRadiusKm, saal::kFlattening, efg.data(), &elong, &phi, &height);
  polish_latitude(efg, phi, height);
  double lon = elong * sa::kDegPerRad;
  // East longitude in (-180, 180]: atan2 gives -180 for y = -0 and x < 0.
  if (lon <= -180.0) lon += 360.0;
  const double out[3] = {phi * sa::kDegPerRad, lon, height};
  if (sa::classify(out, 3) != sa::Finiteness::Finite) {
    sa::fill_nan(llh, 3);
    saal::fail(fn, "position is too large for the geodetic conversion");
    return;
  }
  for (int k = 0; k < 3; ++k) llh[k] = out[k];
}

bool usable_time(const char* fn, double ds50_utc, double* out, int count) {
  if (std::isfinite(ds50_utc)) return true;
  sa::fill_nan(out, count);
  saal::fail(fn, "ds50 ", ds50_utc, " is not finite");
  return false;
}

void teme_from_geodetic(double ds50_utc, const double llh[3], double pos[3]) {
  constexpr const char* fn = "LLHToXYZTime";
  if (!usable_time(fn, ds50_utc, pos, 3)) return;
  const sa::Finiteness f = sa::classify(llh, 3);
  if (f != sa::Finiteness::Finite) {
    sa::fill_nan(pos, 3);
    if (f == sa::Finiteness::HasInfinity) saal::fail(fn, "latitude, longitude or height is not finite");
    return;
  }
  const double theta = sa::greenwich_angle_at_utc(ds50_utc);
  // Latitudes beyond +-90 simply follow the trigonometry.
  sa::Vec3 efg{};
  eraGd2gce(saal::kEarthRadiusKm, saal::kFlattening, sa::reduced_radians(llh[kLon]),
            sa::reduced_radians(llh[kLat]), llh[kHeight], efg.data());
  const sa::Vec3 teme = sa::rotate_z(std::cos(theta), -std::sin(theta), efg);
  double out[3];
  sa::store(teme, out);
  if (sa::classify(out, 3) != sa::Finiteness::Finite) {
    sa::fill_nan(pos, 3);
    saal::fail(fn, "no finite position for ds50 ", ds50_utc, " and height ", llh[kHeight]);
    return;
  }
  sa::store(teme, pos);
}

}  // namespace

extern "C" SAAL_API void XYZToLLH(double thetaGRad, const double posTeme[3], double llh[3]) {
  saal::value_call(
      "XYZToLLH", [&] { geodetic_from_teme("XYZToLLH", thetaGRad, posTeme, llh); },
      [&] { sa::fill_nan(llh, 3); });
}

extern "C" SAAL_API void XYZToLLHTime(double ds50Utc, const double posTeme[3], double llh[3]) {
  constexpr const char* fn = "XYZToLLHTime";
  saal::value_call(
      fn,
      [&] {
        if (!usable_time(fn, ds50Utc, llh, 3)) return;
        const double theta = sa::greenwich_angle_at_utc(ds50Utc);
        if (!std::isfinite(theta)) {
          sa::fill_nan(llh, 3);
          saal::fail(fn, "no Greenwich angle at ds50 ", ds50Utc);
          return;
        }
        geodetic_from_teme(fn, theta, posTeme, llh);
      },
      [&] { sa::fill_nan(llh, 3); });
}

extern "C" SAAL_API void LLHToXYZTime(double ds50Utc, const double llh[3], double posTeme[3]) {
  saal::value_call("LLHToXYZTime", [&] { teme_from_geodetic(ds50Utc, llh, posTeme); },
                   [&] { sa::fill_nan(posTeme, 3); });
}
