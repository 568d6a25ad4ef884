/*
 * Builds observations and edits their line of sight. The angle setters go through the topocentric
 * helpers, which update the stored direction together with the angle, while range and range rate
 * are written directly; an absent range or range rate leaves that quantity out of the measured
 * kinds.
 */
#include "src/estimation/observation.hpp"

#include <utility>

#include "src/elements/uuid_v4.hpp"

namespace vorantis {

Observation observation_new(Sensor sensor, Epoch epoch, TopocentricElements observed_teme_topocentric,
                            CartesianVector observer_teme_position) {
  Observation observation;
  observation.sensor = std::move(sensor);
  observation.observed_teme_topocentric = std::move(observed_teme_topocentric);
  // Each call draws a new id, so two observations built from the same inputs differ in id.
  observation.id = new_uuid_v4();
  observation.epoch = epoch;
  observation.observer_teme_position = as_array(observer_teme_position);
  return observation;
}

void observation_set_right_ascension(Observation& observation, double right_ascension) {
  topocentric_set_right_ascension(observation.observed_teme_topocentric, right_ascension);
}

void observation_set_declination(Observation& observation, double declination) {
  topocentric_set_declination(observation.observed_teme_topocentric, declination);
}

void observation_set_range(Observation& observation, std::optional<double> range) {
  observation.observed_teme_topocentric.range = range;
}

void observation_set_range_rate(Observation& observation, std::optional<double> range_rate) {
  observation.observed_teme_topocentric.range_rate = range_rate;
}

void observation_set_observed_satellite_id(Observation& observation, int32_t satellite_id) {
  observation.observed_satellite_id = satellite_id;
}

}  // namespace vorantis
