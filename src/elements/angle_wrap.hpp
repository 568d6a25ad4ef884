// Differences of angles on a circle, taken the short way round.
#pragma once

#include <cmath>

namespace vorantis {

// A difference of two angles in degrees, wrapped into [-180, 180).
inline double wrapped_degrees(double difference) {
  return difference - 360.0 * std::floor((difference + 180.0) / 360.0);
}

}  // namespace vorantis
