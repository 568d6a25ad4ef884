// The terms derived from force properties. The order of operations is fixed (area / mass first)
// so the TLE's B-term, agom and B* come out bit-equal to these.
#pragma once

#include "src/elements/force_properties.hpp"

namespace vorantis {

inline double b_star_to_drag_coefficient(double b_star) { return b_star * kBStarToDragCoefficient; }
inline double drag_coefficient_to_b_star(double drag_coefficient) { return drag_coefficient / kBStarToDragCoefficient; }

inline double force_srp_term(const ForceProperties& f) { return f.srp_area / f.mass * f.srp_coefficient; }
inline double force_drag_term(const ForceProperties& f) { return f.drag_area / f.mass * f.drag_coefficient; }
// B* is the drag term taken back through the B* conversion.
inline double force_b_star(const ForceProperties& f) { return drag_coefficient_to_b_star(force_drag_term(f)); }

}  // namespace vorantis
