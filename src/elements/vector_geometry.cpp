#include "src/elements/vector_geometry.hpp"

#include <cmath>

namespace vorantis {

double vector_angle(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  const double length_a = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double length_b = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  if (length_b * length_a == 0.0) return 0.0;
  // atan2(|a x b|, a . b) is the angle whose cosine is the normalised dot product, always within
  // [0, pi]; unlike the arccosine of that quotient it keeps full precision near 0 and pi, where
  // rounding would otherwise push the quotient past 1 (NaN) or leave 1e-8 for a vector with itself.
  const double cx = a[1] * b[2] - a[2] * b[1];
  const double cy = a[2] * b[0] - a[0] * b[2];
  const double cz = a[0] * b[1] - a[1] * b[0];
  const double sine_part = std::sqrt(cx * cx + cy * cy + cz * cz);
  const double cosine_part = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::atan2(sine_part, cosine_part);
}

double vector_magnitude(const CartesianVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

double vector_distance(const CartesianVector& a, const CartesianVector& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double vector_dot(const CartesianVector& a, const CartesianVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

SphericalVector vector_to_spherical(const CartesianVector& v) {
  const double range = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const double right_ascension = std::atan2(v.y, v.x) * kDegreesPerRadian;
  const double declination = std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * kDegreesPerRadian;
  return {range, right_ascension, declination};
}

CartesianVector spherical_to_vector(const SphericalVector& s) {
  const double a = s.right_ascension * kRadiansPerDegree;
  const double d = s.declination * kRadiansPerDegree;
  return {std::cos(d) * (s.range * std::cos(a)), std::cos(d) * (s.range * std::sin(a)), s.range * std::sin(d)};
}

}  // namespace vorantis
