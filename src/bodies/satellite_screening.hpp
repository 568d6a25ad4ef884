// The close approach of two satellites over a span.
#pragma once

#include <optional>

#include "binding/vb/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/events/close_approach.hpp"

namespace vorantis {

// Absent when either satellite has no Keplerian state, when their perigee-apogee ranges stay
// further apart than the threshold (no ephemeris is made then), when either cannot be sampled,
// or when they never come closer than the threshold. Both ephemerides are sampled every ten
// minutes and released before the call returns; the search runs over A's ephemeris, so A's id is
// the primary. The sampling errors of ephemeris_sampling come back as they are.
vb::Result<std::optional<CloseApproach>> satellite_get_close_approach(const Satellite& a, const Satellite& b,
                                                                      const Epoch& start, const Epoch& end,
                                                                      double distance_threshold);

}  // namespace vorantis
