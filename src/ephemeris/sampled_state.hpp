// One state of a sampled ephemeris as it was stored: its UTC day count, TEME position and velocity.
#pragma once

#include "src/ephemeris/ext_eph_calls.hpp"

namespace vorantis {

struct SampledState {
  double ds50 = 0.0;
  EphemerisPoint point;
};

}  // namespace vorantis
