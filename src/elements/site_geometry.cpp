/*
 * Derives a site's local frame from its TEME position at a Greenwich angle, and wraps libsaal's
 * topocentric call. site_look_from_teme runs the geodetic step first, because the vertical is
 * built from the latitude and longitude that step yields.
 */
#include "src/elements/site_geometry.hpp"

#include <cmath>

#include "saal/AstroFunc.h"

namespace vorantis {

GeodeticPosition site_geodetic_from_teme(double theta, const std::array<double, 3>& site_position) {
  std::array<double, 3> llh{};
  XYZToLLH(theta, site_position.data(), llh.data());
  return GeodeticPosition{llh[0], llh[1], llh[2]};
}

SiteLook site_look_from_teme(double theta, const std::array<double, 3>& site_position) {
  SiteLook look{site_position, theta, site_geodetic_from_teme(theta, site_position), {}};
  const double latitude = look.geodetic.latitude * kRadiansPerDegree;
  // Local sidereal angle in radians is the Greenwich angle plus the longitude. For example, theta
  // 1.0 with longitude 90° gives 1.0 + 1.5708 = 2.5708.
  const double local_sidereal = theta + look.geodetic.longitude * kRadiansPerDegree;
  look.up = {std::cos(latitude) * std::cos(local_sidereal), std::cos(latitude) * std::sin(local_sidereal),
             std::sin(latitude)};
  return look;
}

std::array<double, kTopoSize> topocentric_components(double theta, const GeodeticPosition& site,
                                                     const std::array<double, 3>& site_position,
                                                     const std::array<double, 3>& satellite_position,
                                                     const std::array<double, 3>& satellite_velocity) {
  std::array<double, kTopoSize> topo{};
  // libsaal receives the local sidereal angle in radians but the latitude in degrees, exactly as
  // the geodetic record holds it.
  ECIToTopoComps(theta + site.longitude * kRadiansPerDegree, site.latitude, site_position.data(),
                 satellite_position.data(), satellite_velocity.data(), topo.data());
  return topo;
}

}  // namespace vorantis
