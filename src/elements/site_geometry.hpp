// The look from a point on the Earth to a satellite, shared by horizon states and topocentric
// observations so both see the same site through the same steps.
#pragma once

#include <array>

#include "src/elements/vector_geometry.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"

namespace vorantis {

// libsaal's ten topocentric slots of the satellite seen from the site at Greenwich angle `theta`
// (radians). The site's latitude and longitude are re-derived from its TEME position at that angle,
// so a site given in TEME and one given geodetically look through the same local axes.
std::array<double, kTopoSize> topocentric_components(double theta, const std::array<double, 3>& site_position,
                                                     const std::array<double, 3>& satellite_position,
                                                     const std::array<double, 3>& satellite_velocity);

}  // namespace vorantis
