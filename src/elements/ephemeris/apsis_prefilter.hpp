// Whether two orbits can come within a distance of each other at all: their radius ranges, from
// perigee to apogee, must overlap once widened by the distance.
#pragma once

#include "src/elements/keplerian_state.hpp"

namespace vorantis {

enum class ApsisPrefilter { Pass, Reject };

// Uses each state's semi-major axis and eccentricity as they are, whatever the element-set type.
ApsisPrefilter apsis_prefilter(const KeplerianState& a, const KeplerianState& b, double threshold_km);

}  // namespace vorantis
