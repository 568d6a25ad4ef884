// A 3-vector (km for positions, km/s for velocities), and its form as the three doubles libsaal
// takes and gives.
#pragma once

#include <array>

namespace vorantis {

struct CartesianVector {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline std::array<double, 3> as_array(const CartesianVector& v) { return {v.x, v.y, v.z}; }
inline CartesianVector as_vector(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

}  // namespace vorantis
