// A line of sight from a site: topocentric right ascension and declination (degrees), optional
// range (km), range rate (km/s) and angle rates (degrees per second), and the unit vector of the
// two angles, which is kept in step with them by every change of an angle.
#pragma once

#include <optional>

#include "src/elements/cartesian_vector.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct TopocentricElements {
  double right_ascension = 0.0;
  double declination = 0.0;
  std::optional<double> range;
  std::optional<double> range_rate;
  std::optional<double> right_ascension_rate;
  std::optional<double> declination_rate;
  CartesianVector observed_direction{1.0, 0.0, 0.0};
};

// (cos d cos a, cos d sin a, sin d) of the angles in degrees; tiny components are kept as they come.
CartesianVector topocentric_direction(double right_ascension, double declination);

// The angles given, the optional values absent, the direction computed.
TopocentricElements topocentric_elements_new(double right_ascension, double declination);
void topocentric_set_right_ascension(TopocentricElements& elements, double right_ascension);
void topocentric_set_declination(TopocentricElements& elements, double declination);

// J2000 angles rotated to the equator and equinox of date at the epoch's day count (read as UTC,
// whatever the label). A day count the rotation cannot take gives NaN angles, never (0, 0).
TopocentricElements topocentric_elements_from_j2000(const Epoch& epoch, double right_ascension, double declination);

}  // namespace vorantis
