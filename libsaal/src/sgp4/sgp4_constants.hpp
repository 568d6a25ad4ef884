// SGP4's constants, in its own units (Earth radii, minutes), from the library's one Earth model.
#pragma once

#include <numbers>

#include "astro/earth_constants.hpp"
#include "common/day_count_constants.hpp"

namespace saal::sgp4 {

inline constexpr double kRadiusKm = kEarthRadiusKm;
inline constexpr double kXke = kKe;  // sqrt(mu) in ER^1.5 / min
inline constexpr double kJ2 = saal::kJ2;
inline constexpr double kJ3 = saal::kJ3;
inline constexpr double kJ4 = saal::kJ4;
inline constexpr double kJ3OverJ2 = kJ3 / kJ2;
inline constexpr double kKmPerSecPerErPerMin = kRadiusKm * kXke / 60.0;  // velocity unit
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kTwoThirds = 2.0 / 3.0;

}  // namespace saal::sgp4
