// One sample of orbit-plot data: where the satellite is over the Earth and the shape of its orbit.
#pragma once

#include "src/time/epoch.hpp"

namespace vorantis {

struct OrbitPlotState {
  Epoch epoch;
  double latitude = 0.0;         // degrees
  double longitude = 0.0;        // degrees
  double altitude = 0.0;         // km
  double semi_major_axis = 0.0;  // km
  double eccentricity = 0.0;
  double inclination = 0.0;      // degrees
  double raan = 0.0;             // degrees
  double radius = 0.0;           // km
  double apogee_radius = 0.0;    // km
  double perigee_radius = 0.0;   // km
};

}  // namespace vorantis
