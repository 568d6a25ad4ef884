// A range and two angles (degrees): right ascension and declination of a direction.
#pragma once

namespace vorantis {

struct SphericalVector {
  double range = 0.0;
  double right_ascension = 0.0;
  double declination = 0.0;
};

}  // namespace vorantis
