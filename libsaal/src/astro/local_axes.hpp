// East, north and up unit vectors of a site, in the inertial frame, from its local sidereal angle
// and geodetic latitude.
#pragma once

#include <cmath>

#include "astro/angles.hpp"
#include "astro/vec3.hpp"

namespace saal::astro {

struct LocalAxes {
  Vec3 east, north, up;
};

inline LocalAxes local_axes(double local_sidereal_rad, double geodetic_lat_deg) {
  const double cl = std::cos(local_sidereal_rad), sl = std::sin(local_sidereal_rad);
  const SinCos lat = sin_cos_degrees(geodetic_lat_deg);
  const double cp = lat.cos, sp = lat.sin;
  return {{-sl, cl, 0.0}, {-sp * cl, -sp * sl, cp}, {cp * cl, cp * sl, sp}};
}

}  // namespace saal::astro
