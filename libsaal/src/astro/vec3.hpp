// Fixed-size vector and matrix arithmetic on plain arrays (no allocation: these run in the inner
// loops of the searches).
#pragma once

#include <cmath>

namespace saal::astro {

// A struct of its own (not std::array) so the operators below are found by argument lookup.
struct Vec3 {
  double c[3];
  double& operator[](int k) { return c[k]; }
  const double& operator[](int k) const { return c[k]; }
  double* data() { return c; }
};
using Mat3 = double[3][3];

inline Vec3 load(const double v[3]) { return {v[0], v[1], v[2]}; }
inline void store(const Vec3& v, double out[3]) {
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

inline double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }

// m * v
inline Vec3 multiply(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
// transpose(m) * v
inline Vec3 multiply_transposed(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2],
          m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
          m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
}

// Frame rotation about z by angle (R3): the components of v on axes turned by +angle.
inline Vec3 rotate_z(double cos_angle, double sin_angle, const Vec3& v) {
  return {cos_angle * v[0] + sin_angle * v[1], -sin_angle * v[0] + cos_angle * v[1], v[2]};
}

inline bool all_finite(const Mat3& m) {
  for (const auto& row : m)
    for (double x : row)
      if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace saal::astro
