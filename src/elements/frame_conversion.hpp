// The one routine through which every state in the system changes reference frame.
#pragma once

#include "src/elements/cartesian_state.hpp"

namespace vorantis {

// The state in `target`: a copy when it is already there, else libsaal's chain of rotations at the
// epoch's instant (its UTC day count). The epoch is kept unchanged, label included. A state
// that cannot be rotated (epoch not finite or beyond the models, a component infinite) comes back as
// NaN, never as zeros.
CartesianState cartesian_state_to_frame(const CartesianState& state, ReferenceFrame target);

}  // namespace vorantis
