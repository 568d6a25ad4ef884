// The close approach of two satellites over a span, and the radius test that spares the search of
// pairs whose orbits stay apart.
#pragma once

#include <optional>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/ephemeris/apsis_prefilter.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/events/close_approach.hpp"

namespace vorantis {

// The radii a satellite's SGP4 trajectory reaches over the span (sampled_radius_bounds), from its
// states at the times an ephemeris of that sampling holds, up to the first of them SGP4 cannot
// give: the part of the span its screening ephemeris covers. Absent where it has no propagator or
// no state at the start. The satellite is only read: callable from pool workers.
std::optional<RadiusBounds> satellite_radius_bounds(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling);

// Half an hour in days: samples that far apart bound a low orbit's radii within some 25 km (far
// closer higher up) for a third of the propagation of the ten-minute ones.
inline constexpr double kCoarseRadiusStep = 30 * 0.0006944444444444445;

// Looser bounds of the same kind from states every half hour over [start, end] and at the end,
// each answering with its whole two-body ellipse, which set most pairs of a catalog aside at a
// fraction of the cost. Absent where SGP4 cannot give one of
// those states or the span holds no time after the start; the ten-minute bounds then decide.
std::optional<RadiusBounds> satellite_coarse_radius_bounds(const Satellite& satellite, const Epoch& start,
                                                           const Epoch& end);

// Whether the end's instant lies before the start's (by more than the searches' 1e-10 day of slack,
// between their UTC counts): such a span holds no approach, nor does one whose ends have no UTC
// count (ephemeris_sampling refuses those first).
bool span_runs_backwards(const Epoch& start, const Epoch& end);

// The satellites' propagators, for refining their approaches on SGP4 itself; every search between
// satellites hands them over, so that each one finds the same minimum.
CloseApproachPropagators satellite_pair_propagators(const Satellite& a, const Satellite& b);

// Absent when the span runs backwards, when either satellite has no Keplerian state, when the
// radii their trajectories reach over the span stay further apart than the threshold (no ephemeris
// is made then), when either has no state at the start, or when they never come closer than the
// threshold. Both ephemerides are sampled every ten minutes, each up to where SGP4 stops if it
// stops part-way (the pair is searched where both have states), and released before the call
// returns; the search runs over A's ephemeris, so A's id is the primary, and places its minima on
// the satellites' SGP4. The sampling errors of ephemeris_sampling come back as they are.
vb::Result<std::optional<CloseApproach>> satellite_get_close_approach(const Satellite& a, const Satellite& b,
                                                                      const Epoch& start, const Epoch& end,
                                                                      double distance_threshold);

}  // namespace vorantis
