// EnvGetGeoConst: the Earth constants callers need to interpret SGP4's units. The values come from
// the one Earth model of the library, so they are SGP4's own numbers.
#include "saal/EnvConst.h"

#include <limits>

#include "astro/earth_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"

namespace {

constexpr int32_t kIndexKe = 5;
constexpr int32_t kIndexEarthRadius = 6;

}  // namespace

extern "C" SAAL_API double EnvGetGeoConst(int32_t index) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  return saal::value_call(
      "EnvGetGeoConst",
      [&]() -> double {
        switch (index) {
          case kIndexKe: return saal::kKe;
          case kIndexEarthRadius: return saal::kEarthRadiusKm;
          default:
            saal::fail("EnvGetGeoConst", "unknown index ", index);
            return nan;
        }
      },
      [] { return nan; });
}
