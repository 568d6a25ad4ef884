// Degree/radian conversions and angle wrapping shared by the element-set and geometry code.
#pragma once

#include <cmath>
#include <numbers>

namespace saal::astro {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kRadPerDeg = std::numbers::pi / 180.0;
inline constexpr double kDegPerRad = 180.0 / std::numbers::pi;
inline constexpr double kRadPerArcsec = std::numbers::pi / (180.0 * 3600.0);

// An angle in degrees mapped to [0, 360). A value that rounds up to 360 becomes 0, and -0 becomes
// +0, so printed angles never read "360" or "-0".
inline double wrap_degrees(double degrees) {
  double w = std::fmod(degrees, 360.0);
  if (w < 0.0) w += 360.0;
  if (w >= 360.0) w = 0.0;
  return w + 0.0;
}

// Degrees to radians after reducing by whole turns, so large angle arguments keep their accuracy
// in the trigonometric functions.
inline double reduced_radians(double degrees) { return std::fmod(degrees, 360.0) * kRadPerDeg; }

struct SinCos {
  double sin, cos;
};

// sin and cos of an angle in degrees, exact (0, +-1) at multiples of 90 degrees: a site at
// latitude 90 then has its zenith exactly on the z axis, and a 90-degree inclination an orbit
// exactly over the poles.
inline SinCos sin_cos_degrees(double degrees) {
  int quadrant = 0;
  const double r = std::remquo(degrees, 90.0, &quadrant) * kRadPerDeg;  // r in [-45, 45] degrees
  const double s = std::sin(r), c = std::cos(r);
  switch (quadrant & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

}  // namespace saal::astro
