// Helpers shared by the AstroFunc tests: last-error text, vector arithmetic and comparisons.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "saal/DllMain.h"
#include "saal_last_error.hpp"

namespace astrotest {

using V3 = std::array<double, 3>;

inline constexpr double kMu = 398600.8;               // km^3/s^2, WGS-72
inline constexpr double kEarthRadius = 6378.135;      // km, WGS-72
inline constexpr double kOmegaEarth = 7.292115146706979e-5;  // rad/s
inline constexpr double kDeg = std::numbers::pi / 180.0;

using saal_test::last_error;

// Puts a marker into this thread's last-error text (a harmless failure), so a test can tell
// whether a later call set a text of its own.
inline void mark_last_error() { SetAllKeyMode(-12345); }
inline bool last_error_untouched() { return last_error() == "SetAllKeyMode: invalid key mode -12345"; }

inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const V3& a) { return std::sqrt(dot(a, a)); }
inline V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 scaled(double s, const V3& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double distance(const V3& a, const V3& b) { return norm(sub(a, b)); }

// Difference of two angles in degrees, folded into [-180, 180).
inline double angle_diff_deg(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d >= 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

inline bool all_nan(const double* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isnan(v[k])) return false;
  return true;
}

}  // namespace astrotest
