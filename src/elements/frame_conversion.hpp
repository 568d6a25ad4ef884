// The one routine through which every state in the system changes reference frame.
#pragma once

#include "src/elements/cartesian_state.hpp"

namespace vorantis {

// The state in `target`: a copy when it is already there, else libsaal's chain of rotations at the
// epoch's day count read as UTC (the label is not consulted). The epoch is kept unchanged.
CartesianState cartesian_state_to_frame(const CartesianState& state, ReferenceFrame target);

}  // namespace vorantis
