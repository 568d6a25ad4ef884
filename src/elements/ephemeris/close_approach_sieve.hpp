// A cheap test that two objects sampled at the same times cannot come within a distance of each
// other anywhere in the sampled span, so the full close-approach search of the pair can be
// skipped. It only ever errs towards searching: a pair it lets through may still have no approach.
#pragma once

#include <optional>
#include <vector>

#include "src/elements/ephemeris/sampled_state.hpp"

namespace vorantis {

// The sampled states of one object, a bound on its acceleration over the span, and how far the
// interpolation the search reads between samples strays from the object's own path.
struct SieveTrack {
  std::vector<SampledState> nodes;
  double acceleration_bound = 0.0;   // km/s^2
  double interpolation_error = 0.0;  // km
};

// The acceleration bound comes from the smallest radius the object can reach: the lowest sampled
// radius or the given perigee radius, whichever is lower, less a margin for what mean elements and
// samples miss. `interpolation_error` is the largest distance seen between the interpolated and the
// propagated position half-way between samples (where the interpolation strays most); the sieve
// allows for twice it. A NaN one sieves nothing out.
SieveTrack sieve_track(std::vector<SampledState> nodes, std::optional<double> perigee_radius,
                       double interpolation_error);

// False only when, between every two neighbouring samples, the objects' straight-line motion from
// the nearer sample stays further apart than the threshold by more than their relative
// acceleration can bend it in half a step, plus what the interpolation the search reads between
// samples may stray. Tracks sampled at different times, and non-finite values, give true.
bool sieve_may_come_within(const SieveTrack& a, const SieveTrack& b, double threshold);

}  // namespace vorantis
