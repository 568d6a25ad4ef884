// The look from a point on the Earth to a satellite, shared by horizon states, topocentric
// observations and field-of-view tests so all of them see a site through the same steps.
#pragma once

#include <array>

#include "src/elements/geodetic_position.hpp"
#include "src/elements/vector_geometry.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"

namespace vorantis {

// The site's geodetic coordinates re-derived from its TEME position at Greenwich angle `theta`
// (radians), so a site given in TEME and one given geodetically look through the same local axes.
// Callers that look at many satellites from one site derive them once.
GeodeticPosition site_geodetic_from_teme(double theta, const std::array<double, 3>& site_position);

// Everything about a site at one instant that does not depend on what it looks at: its TEME
// position, the Greenwich angle, the geodetic coordinates re-derived from the two, and its local
// vertical in TEME (the zenith of that latitude and local sidereal angle).
struct SiteLook {
  std::array<double, 3> position{};
  double theta = 0.0;  // radians
  GeodeticPosition geodetic;
  std::array<double, 3> up{};
};
SiteLook site_look_from_teme(double theta, const std::array<double, 3>& site_position);

// A look for the horizon angles alone, with no Greenwich angle worked out. Azimuth, elevation and
// the vertical see the angle only through the local sidereal angle, theta plus the longitude the
// position gives at theta, which is the site's own right ascension in TEME whatever theta is: the
// look at angle 0 gives the same horizon to rounding. Its theta is 0 and its longitude that right
// ascension, so it is no geodetic position to report.
inline SiteLook site_horizon_look_from_teme(const std::array<double, 3>& site_position) {
  return site_look_from_teme(0.0, site_position);
}

// libsaal's ten topocentric slots of the satellite seen from the site, whose geodetic latitude and
// longitude (degrees) are those of `site_geodetic_from_teme` at the same angle.
std::array<double, kTopoSize> topocentric_components(double theta, const GeodeticPosition& site,
                                                     const std::array<double, 3>& site_position,
                                                     const std::array<double, 3>& satellite_position,
                                                     const std::array<double, 3>& satellite_velocity);

// The same slots seen from a site look.
inline std::array<double, kTopoSize> topocentric_components(const SiteLook& site,
                                                            const std::array<double, 3>& satellite_position,
                                                            const std::array<double, 3>& satellite_velocity) {
  return topocentric_components(site.theta, site.geodetic, site.position, satellite_position, satellite_velocity);
}

}  // namespace vorantis
