// Geometry of 3-vectors: lengths, distances, the angle between two directions and the spherical
// form. No libsaal call and no failure: every number is accepted, IEEE arithmetic decides.
#pragma once

#include <array>

#include "src/elements/cartesian_vector.hpp"
#include "src/elements/spherical_vector.hpp"

namespace vorantis {

inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// The angle between a and b in radians, in [0, pi]; 0 when either has zero length. Parallel
// vectors give exactly 0 (an arccosine of the normalised dot product would give 1e-8 or NaN from
// rounding), and a NaN component gives NaN.
double vector_angle(const std::array<double, 3>& a, const std::array<double, 3>& b);

double vector_magnitude(const CartesianVector& v);
double vector_distance(const CartesianVector& a, const CartesianVector& b);
double vector_dot(const CartesianVector& a, const CartesianVector& b);
inline double vector_angle(const CartesianVector& a, const CartesianVector& b) {
  return vector_angle(as_array(a), as_array(b));
}

// Range, right ascension in [-180, 180] as atan2 gives it, declination in [-90, 90], degrees.
SphericalVector vector_to_spherical(const CartesianVector& v);
CartesianVector spherical_to_vector(const SphericalVector& s);

}  // namespace vorantis
