// A cheap test that two objects sampled at the same times cannot come within a distance of each
// other anywhere in the sampled span, so the full close-approach search of the pair can be
// skipped. It only ever errs towards searching: a pair it lets through may still have no approach.
#pragma once

#include <optional>
#include <vector>

#include "src/elements/ephemeris/sampled_state.hpp"

namespace vorantis {

// The sampled states of one object and a bound on its acceleration over the span.
struct SieveTrack {
  std::vector<SampledState> nodes;
  double acceleration_bound = 0.0;  // km/s^2
};

// The bound comes from the smallest radius the object can reach: the lowest sampled radius or the
// given perigee radius, whichever is lower, less a margin for what mean elements and samples miss.
SieveTrack sieve_track(std::vector<SampledState> nodes, std::optional<double> perigee_radius);

// False only when, between every two neighbouring samples, the objects' straight-line motion from
// the nearer sample stays further apart than the threshold by more than their relative
// acceleration can bend it in half a step (plus a margin for the interpolation the search reads
// between samples). Tracks sampled at different times, and non-finite values, give true.
bool sieve_may_come_within(const SieveTrack& a, const SieveTrack& b, double threshold);

}  // namespace vorantis
