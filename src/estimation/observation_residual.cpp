/*
 * Compares a satellite's predicted state with a pseudo-state built from the observation's line of
 * sight and returns libsaal's comparison values. The pseudo-position is placed along the observed
 * direction at the predicted distance from the observer and given the predicted velocity, so the
 * two states differ only in position.
 */
#include "src/estimation/observation_residual.hpp"

#include <array>
#include <cmath>

#include "saal/SatState.h"

namespace vorantis {

std::optional<ObservationResidual> compute_observation_residual(const Observation& observation,
                                                                const Satellite& satellite) {
  const std::optional<CartesianState> predicted = satellite_state_at(satellite, observation.epoch);
  // No propagator or no state at this epoch yields no residual rather than an error.
  if (!predicted) return std::nullopt;
  const std::array<double, 3> observer = observation.observer_teme_position;
  const std::array<double, 3> position = as_array(predicted->position);
  // Using the predicted distance keeps both positions the same distance from the observer.
  const double distance = std::hypot(position[0] - observer[0], position[1] - observer[1], position[2] - observer[2]);
  const CartesianVector& direction = observation.observed_teme_topocentric.observed_direction;
  const std::array<double, 6> satellite_state{position[0], position[1], position[2], predicted->velocity.x,
                                              predicted->velocity.y, predicted->velocity.z};
  const std::array<double, 6> observed_state{observer[0] + distance * direction.x,
                                             observer[1] + distance * direction.y,
                                             observer[2] + distance * direction.z,
                                             predicted->velocity.x,
                                             predicted->velocity.y,
                                             predicted->velocity.z};
  // Zero-filled buffer for SatStateEphCom_OS; only its first twelve entries are read.
  double out[100] = {};
  (void)SatStateEphCom_OS(satellite_state.data(), observed_state.data(), observation.epoch.days_since_1950, 1, out);
  // Fields are filled in declaration order from entries 0 to 11.
  return ObservationResidual{out[0], out[1], out[2], out[3], out[4],  out[5],
                             out[6], out[7], out[8], out[9], out[10], out[11]};
}

}  // namespace vorantis
