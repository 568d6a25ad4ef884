// State 2 relative to state 1 on state 1's radial / in-track / cross-track axes.
#pragma once

namespace saal::satstate {

inline constexpr int kSlots = 100;

// Fills the 100 comparison slots. Returns false when state 1 has no orbital frame (|r1| = 0,
// |v1| = 0 or r1 parallel to v1): the frame-dependent slots are then NaN and the others computed.
// Inputs are finite.
bool compare_states(const double state1[6], const double state2[6], double out[kSlots]) noexcept;

}  // namespace saal::satstate
