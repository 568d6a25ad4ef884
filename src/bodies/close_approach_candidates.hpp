// Which pairs of a catalog's members the all-pairs close-approach search must look at, and where in
// the span: every member is placed by SGP4 at instants a few seconds apart, and at each instant
// only members in neighbouring cells of a spatial grid are paired and sieved. The cost grows with
// members times instants, not with the number of pairs.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "src/ephemeris/close_approach_search.hpp"
#include "src/ephemeris/close_approach_sieve.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

// One member as the screening sees it: its propagator and what the sieve knows of its track.
struct ScreenedMember {
  const InertialPropagator* propagator = nullptr;
  SieveTrack track;
};

// Two members (by index, primary < secondary) and the runs of the scan, ascending and apart,
// that hold every instant at which they may come within the threshold.
struct CandidatePair {
  std::size_t primary = 0;
  std::size_t secondary = 0;
  std::vector<SampleRun> runs;
};

// The candidate pairs, by primary and then secondary. A pair left out, or an instant outside its
// runs, is one where the search over the members' ephemerides cannot meet a distance under the
// threshold, so searching the runs gives what searching the whole scan gives. A member whose track
// the sieve cannot bound, or that SGP4 cannot place at one of the instants, is paired with every
// other member over the whole scan. Runs on the pool; the result does not depend on its size.
std::vector<CandidatePair> close_approach_candidates(std::span<const ScreenedMember> members,
                                                     const CloseApproachScan& scan, double threshold);

}  // namespace vorantis
