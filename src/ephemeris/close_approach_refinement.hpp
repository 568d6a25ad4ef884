// Placing one minimum of the distance between two objects: a root of r.v bracketed between two
// samples, then the distance itself minimised around it. The r.v of SGP4's states is not quite the
// rate of SGP4's distance (its velocities are not exactly the rate of its positions); where the
// distance changes slowly that is enough to put the root of r.v minutes and centimetres away from
// the minimum, so the distance has the last word.
#pragma once

#include <array>
#include <optional>

#include "src/ephemeris/ephemeris.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

// The trajectories the two ephemerides were sampled from, where they are satellites': a minimum is
// then refined, and its distance measured, on SGP4 itself, not on the interpolation between the
// stored states, which strays from SGP4 by tens of metres in a low orbit. Without both, the
// ephemerides are interpolated.
struct CloseApproachPropagators {
  const InertialPropagator* a = nullptr;
  const InertialPropagator* b = nullptr;
};

// Where B stands from A at one time: the distance, r.v (km^2/s), whose change of sign from
// negative to positive brackets a minimum of the distance, and |v|^2 (km^2/s^2), which sets how
// fast the distance can change near it.
struct PairGeometry {
  double t = 0.0;  // UTC day count
  double distance = 0.0;
  double closing = 0.0;
  double speed2 = 0.0;
};

// The two sides' states: at the scan's samples the ephemerides' stored states, which are SGP4's;
// between them SGP4 again where both sides have a propagator, else the interpolation. Absent where
// either side has no state.
class PairStates {
 public:
  PairStates(const Ephemeris& a, const Ephemeris& b, CloseApproachPropagators propagators);
  std::optional<PairGeometry> sample(double t) const;
  std::optional<PairGeometry> between(double t) const;

 private:
  const Ephemeris& a_;
  const Ephemeris& b_;
  CloseApproachPropagators propagators_;
};

// The root of r.v between lo (closing) and hi (receding), to a microsecond or what the day count
// resolves. Absent when a state is missing.
std::optional<PairGeometry> closing_root(const PairStates& states, const PairGeometry& lo, const PairGeometry& hi);

// The minimum of the distance reached downhill from `seed` without leaving [lo_t, hi_t] (day
// counts, lo_t <= seed.t <= hi_t). The seed stands when the distance a centimetre's worth of time
// either side of it shows no drop of a tenth of a millimetre; otherwise the search brackets the
// minimum and closes on it by golden-section and parabolic steps, to a microsecond. A missing state
// ends the search with the best point met so far, the seed at worst.
PairGeometry distance_minimum(const PairStates& states, const PairGeometry& seed, double lo_t, double hi_t);

}  // namespace vorantis
