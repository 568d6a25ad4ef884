// A 3-vector (km for positions, km/s for velocities).
#pragma once

namespace vorantis {

struct CartesianVector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

}  // namespace vorantis
