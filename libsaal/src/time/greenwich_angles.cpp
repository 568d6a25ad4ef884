// Greenwich sidereal angles of a UT1 day count, in radians in [0, 2*pi).
#include "saal/TimeFunc.h"

#include <erfa.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"

namespace saal::greenwich {
namespace {

constexpr double kTwoPi = 6.283185307179586476925287;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// fmod can leave -0 or a tiny negative whose shift by 2*pi rounds up to 2*pi itself.
double into_turn(double angle) {
  double reduced = std::fmod(angle, kTwoPi);
  if (reduced < 0.0) reduced += kTwoPi;
  if (reduced >= kTwoPi) reduced = 0.0;
  return reduced + 0.0;  // no -0
}

template <class Angle>
double angle_of(std::string_view function, double ds50_ut1, Angle&& angle) noexcept {
  return value_call(
      function,
      [&] {
        if (!std::isfinite(ds50_ut1)) {
          fail(function, "day count is not finite");
          return kNaN;
        }
        const double theta = angle(ds50_ut1);
        // The polynomials overflow for counts near the double range.
        if (!std::isfinite(theta)) {
          fail(function, "day count ", ds50_ut1, " outside the supported range");
          return kNaN;
        }
        return theta;
      },
      [] { return kNaN; });
}

// The 1970-epoch sidereal-time formula of the 1980 public SGP4 report.
double fk4_angle(double ds50) {
  constexpr double kThetaAt1970 = 1.7321343856509374;
  constexpr double kC1 = 1.72027916940703639e-2;
  constexpr double kC1PlusTurn = kC1 + kTwoPi;
  constexpr double kQuadratic = 5.07551419432269442e-15;
  const double ts70 = ds50 - 7305.0;
  const double ds70 = std::floor(ts70 + 1.0e-8);
  const double tfrac = ts70 - ds70;
  const double theta = kThetaAt1970 + kC1 * ds70 + kC1PlusTurn * tfrac + ts70 * ts70 * kQuadratic;
  if (!std::isfinite(theta)) return theta;
  return into_turn(theta);
}

// IAU-1982 GMST, the day count as the second part of a two-part Julian date.
double fk5_angle(double ds50) {
  const double theta = eraGmst82(kJulianDateOfDs50Zero, ds50);
  if (!std::isfinite(theta)) return theta;
  return into_turn(theta);
}

}  // namespace
}  // namespace saal::greenwich

extern "C" {

SAAL_API double ThetaGrnwchFK4(double ds50Ut1) {
  return saal::greenwich::angle_of("ThetaGrnwchFK4", ds50Ut1, saal::greenwich::fk4_angle);
}

SAAL_API double ThetaGrnwchFK5(double ds50Ut1) {
  return saal::greenwich::angle_of("ThetaGrnwchFK5", ds50Ut1, saal::greenwich::fk5_angle);
}

}  // extern "C"
