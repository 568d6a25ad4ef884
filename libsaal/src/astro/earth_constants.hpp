// The one Earth model of the library (WGS-72, as SGP4 uses it): element conversions, geodesy,
// topocentric geometry, SGP4 and EnvGetGeoConst all read these, so their results agree.
#pragma once

namespace saal {

inline constexpr double kEarthRadiusKm = 6378.135;           // equatorial radius
inline constexpr double kMuKm3s2 = 398600.8;                 // gravitational parameter
inline constexpr double kKe = 0.07436691613317342;           // 60 / sqrt(R^3 / mu), ER^1.5 / min
inline constexpr double kJ2 = 0.001082616;
inline constexpr double kJ3 = -0.00000253881;
inline constexpr double kJ4 = -0.00000165597;
inline constexpr double kFlattening = 1.0 / 298.26;
inline constexpr double kEarthRotationRadPerSec = 7.292115146706979e-5;  // about the TEME z axis
inline constexpr double kBTermPerBStar = 12.741621;          // B-term = B* x this factor

}  // namespace saal
