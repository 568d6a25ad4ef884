// The six classical elements (km and degrees), in the class's field order.
#pragma once

namespace vorantis {

struct KeplerianElements {
  double semi_major_axis = 0.0;
  double eccentricity = 0.0;
  double inclination = 0.0;
  double raan = 0.0;
  double argument_of_perigee = 0.0;
  double mean_anomaly = 0.0;
};

}  // namespace vorantis
