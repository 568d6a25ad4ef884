// One sensor's sighting of a satellite at one epoch: the observed TEME topocentric line of sight
// (right ascension and declination, optional range, range rate and angle rates), the observer's
// TEME position and a copy of the sensor, whose noise figures weight the observation in a fit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "src/elements/cartesian_vector.hpp"
#include "src/elements/topocentric_elements.hpp"
#include "src/sites/sensor.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct Observation {
  Sensor sensor;
  TopocentricElements observed_teme_topocentric;
  std::string id;
  std::optional<int32_t> observed_satellite_id;  // the caller's note; nothing computes with it
  Epoch epoch;
  std::array<double, 3> observer_teme_position{};  // km
};

// A new observation with a fresh id. The topocentric elements are taken with their own direction.
Observation observation_new(Sensor sensor, Epoch epoch, TopocentricElements observed_teme_topocentric,
                            CartesianVector observer_teme_position);

// Each angle setter keeps the observed direction in step with the two angles.
void observation_set_right_ascension(Observation& observation, double right_ascension);
void observation_set_declination(Observation& observation, double declination);
void observation_set_range(Observation& observation, std::optional<double> range);
void observation_set_range_rate(Observation& observation, std::optional<double> range_rate);
void observation_set_observed_satellite_id(Observation& observation, int32_t satellite_id);

}  // namespace vorantis
