// Horizon elements at an epoch, and the one routine that computes them from a sensor's and a
// target's TEME states.
#pragma once

#include <array>

#include "src/elements/cartesian_state.hpp"
#include "src/elements/horizon_elements.hpp"
#include "src/elements/site_geometry.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct HorizonState {
  Epoch epoch;
  HorizonElements elements;
};

// The target as seen from the sensor, every optional value present, at the sensor state's epoch as
// given. Both positions are read as TEME whatever their frames say, the target is taken to be at
// the sensor's epoch, and the sensor's velocity is not used: the site turns with the Earth. The
// Greenwich angle comes from the epoch converted to UT1; a failed conversion is an internal abort.
HorizonState horizon_state_from_teme_states(const CartesianState& sensor, const CartesianState& target);

// The same from the sensor's look at `epoch` (site_look_from_teme at the epoch's Greenwich angle)
// and the target's TEME position and velocity: the very values the states above give.
HorizonState horizon_state_from_site_look(const SiteLook& sensor, const Epoch& epoch,
                                          const std::array<double, 3>& target_position,
                                          const std::array<double, 3>& target_velocity);

}  // namespace vorantis
