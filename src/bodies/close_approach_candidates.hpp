// Which pairs of a catalog's members the all-pairs close-approach search must look at, and where in
// the span: every member is placed by SGP4 at instants of its own speed class, and at each instant
// only members in neighbouring cells of a spatial grid are paired and sieved. The cost grows with
// each member's own instants, not with the number of pairs, and no member's states set how often,
// or in how wide cells, the others are looked at.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "src/ephemeris/apsis_prefilter.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/ephemeris/close_approach_sieve.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

// One member as the screening sees it: its propagator, what the sieve knows of its track and,
// where known (`stepwise`), the radii its trajectory reaches over each step of the block's scan it
// has states for (step k from sample block.first + k to the next; a member SGP4 stops part-way has
// fewer, and none beyond). Over a step where its radii come within the threshold of no other
// member's, or beyond its states, it is not placed at all.
struct ScreenedMember {
  const InertialPropagator* propagator = nullptr;
  SieveTrack track;
  std::span<const RadiusBounds> step_radii;
  bool stepwise = false;  // false: the radii are unknown, every step is looked at
};

// Two members (by index, primary < secondary) and the runs of the scan, ascending and apart,
// that hold every instant at which they may come within the threshold.
struct CandidatePair {
  std::size_t primary = 0;
  std::size_t secondary = 0;
  std::vector<SampleRun> runs;
};

// The candidate pairs over the samples `block` of the scan (the runs lie inside it), by primary and
// then secondary. A pair left out, or an instant of the block outside its runs, is one where the
// search over the members' ephemerides cannot meet a distance under the threshold, so searching
// the runs gives what searching the block gives. A member whose track the sieve cannot bound is
// paired with every other member over the whole block; one that SGP4 cannot place at one of its
// instants, with every other member around that instant. Runs on the pool; the result does not
// depend on its size.
std::vector<CandidatePair> close_approach_candidates(std::span<const ScreenedMember> members,
                                                     const CloseApproachScan& scan, SampleRun block,
                                                     double threshold);

}  // namespace vorantis
