// Keplerian and equinoctial element sets to and from libsaal: the mean-motion rule and the
// conversions behind KeplerianElements, KeplerianState, EquinoctialElements and
// CartesianState.to_keplerian. None of them fails: libsaal's results are taken as given.
#pragma once

#include "src/elements/cartesian_state.hpp"
#include "src/elements/equinoctial_elements.hpp"
#include "src/elements/keplerian_elements.hpp"
#include "src/elements/keplerian_state.hpp"

namespace vorantis {

// Revolutions per day: AToN(a), turned into the Kozai mean motion for MeanKozaiGP sets (their
// semi-major axis is derived from the Brouwer mean motion).
double keplerian_mean_motion(const KeplerianElements& elements, KeplerianType type);

inline double keplerian_apoapsis(const KeplerianElements& e) { return (e.eccentricity + 1.0) * e.semi_major_axis; }
inline double keplerian_periapsis(const KeplerianElements& e) { return (1.0 - e.eccentricity) * e.semi_major_axis; }

EquinoctialElements keplerian_to_equinoctial(const KeplerianElements& elements);
KeplerianElements equinoctial_to_keplerian(const EquinoctialElements& elements);
// The receiver is taken as osculating; the result is SGP4-consistent Brouwer mean elements.
KeplerianElements keplerian_osculating_to_mean(const KeplerianElements& elements);

// The osculating elements of the state, in its frame and at its epoch, type Osculating.
KeplerianState cartesian_state_to_keplerian(const CartesianState& state);
// The two-body position and velocity of the elements as osculating ones, in the state's frame.
CartesianState keplerian_state_to_cartesian(const KeplerianState& state);
// Through position and velocity: the result is always re-derived and Osculating.
KeplerianState keplerian_state_to_frame(const KeplerianState& state, ReferenceFrame frame);

}  // namespace vorantis
