// How far a satellite's prediction lies from an observation's line of sight, in libsaal's
// state-comparison terms (the first twelve values of SatStateEphCom_OS).
#pragma once

#include <optional>

#include "src/bodies/satellite.hpp"
#include "src/estimation/observation.hpp"

namespace vorantis {

struct ObservationResidual {
  double range = 0.0;
  double time = 0.0;
  double radial = 0.0;
  double in_track = 0.0;
  double cross_track = 0.0;
  double velocity = 0.0;
  double radial_velocity = 0.0;
  double in_track_velocity = 0.0;
  double cross_track_velocity = 0.0;
  double beta = 0.0;
  double height = 0.0;
  double angular_momentum = 0.0;
};

// The observed pseudo-state (the observed direction at the predicted satellite's distance from the
// observer, with the predicted velocity) against the prediction at the observation's epoch, its
// day count handed on as stored. The observation's range, rates and sensor are not used. Nothing
// when the satellite has no propagator or cannot be propagated there.
std::optional<ObservationResidual> compute_observation_residual(const Observation& observation,
                                                                const Satellite& satellite);

}  // namespace vorantis
