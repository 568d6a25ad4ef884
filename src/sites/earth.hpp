// The Earth as libsaal models it (WGS-72): a class of constants only, with no state of its own.
#pragma once

#include "saal/EnvConst.h"

namespace vorantis {

struct Earth {};

// libsaal's geopotential constant indices.
inline constexpr int32_t kGeoConstKe = 5;
inline constexpr int32_t kGeoConstKmPerEarthRadius = 6;

inline double earth_equatorial_radius() { return EnvGetGeoConst(kGeoConstKmPerEarthRadius); }
inline double earth_ke() { return EnvGetGeoConst(kGeoConstKe); }

}  // namespace vorantis
