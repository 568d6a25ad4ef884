// A cheap test that two objects cannot come within a distance of each other during a short window
// around one instant at which both states are known, so the close-approach search may skip that
// part of the span. It only ever errs towards searching: a pair it keeps may still have no
// approach there.
#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "src/ephemeris/sampled_state.hpp"

namespace vorantis {

inline double vector_length(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// What the sieve needs of one object besides its states: a bound on its acceleration over the
// span, how far the interpolation the search reads strays from the object's own path, and the
// highest speed and radius among its samples (guides for how often and where to look, never bounds).
struct SieveTrack {
  double acceleration_bound = 0.0;   // km/s^2
  double interpolation_error = 0.0;  // km
  double fastest = 0.0;              // km/s
  double farthest = 0.0;             // km
};

// The acceleration bound comes from the smallest radius the object can reach: the lowest sampled
// radius or the given perigee radius, whichever is lower, less a margin for what mean elements and
// samples miss. `interpolation_error` is the largest distance seen between the interpolated and the
// propagated position half-way between samples (where the interpolation strays most); the sieve
// allows for twice it. A NaN one, or a floor at or below zero, makes the track one the sieve
// cannot bound (sieve_bounded).
SieveTrack sieve_track(const std::vector<SampledState>& nodes, std::optional<double> perigee_radius,
                       double interpolation_error);

// Whether the sieve can bound the track's motion at all; a pair with an unbounded track is searched
// over the whole span.
bool sieve_bounded(const SieveTrack& track);

// What one object adds to a pair's reach over `window` seconds (its share of sieve_reach): the bend
// of its own acceleration, its velocities' drift from the rate of its positions and its share of the
// interpolation allowance. Grows with the window.
double sieve_slack(const SieveTrack& track, double window);

// How close the straight-line relative motion from one instant must come, within `window` seconds
// either side of it, for the pair to be kept: the threshold, plus what the two accelerations can
// bend the paths in that time, plus what the velocities SGP4 gives may differ from the rate of its
// positions, plus the interpolation the search reads between samples: the threshold plus both
// slacks. Grows with every argument.
double sieve_reach(const SieveTrack& a, const SieveTrack& b, double threshold, double window);

// False only when the relative straight-line motion of b from a, over [-window, window] seconds
// around the instant of the two states, stays further apart than `reach`. A NaN anywhere gives true.
bool sieve_may_come_within(const EphemerisPoint& a, const EphemerisPoint& b, double window, double reach);

}  // namespace vorantis
