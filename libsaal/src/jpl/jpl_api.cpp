// Sun and Moon from a JPL SPK ephemeris, in TEME of date.
#include <cmath>
#include <string>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "jpl/daf_file.hpp"
#include "jpl/jpl_ephemeris.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

// The J2000 -> TEME rotation: IAU-1976 precession and the full IAU-1980 nutation series.
constexpr int32_t kRotationModel = 0;
constexpr int32_t kNutationTerms = 106;

}  // namespace

extern "C" {

// Checks that the span is finite and that stop comes after start, then loads and publishes a new
// ephemeris. An SpkError from loading returns its reason, and the ephemeris published earlier
// stays current, because publishing happens only after a load completes.
SAAL_API int32_t JplSetParameters(const char* path, double startDs50Utc, double stopDs50Utc) {
  constexpr const char* fn = "JplSetParameters";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!std::isfinite(startDs50Utc) || !std::isfinite(stopDs50Utc))
      return saal::fail(fn, "span ", startDs50Utc, "..", stopDs50Utc, " is not finite");
    if (!(stopDs50Utc > startDs50Utc)) return saal::fail(fn, "stop ", stopDs50Utc, " is not after start ", startDs50Utc);
    try {
      // A null path is passed on as an empty string.
      saal::jpl::publish_ephemeris(saal::jpl::load_ephemeris(path != nullptr ? path : "", startDs50Utc, stopDs50Utc));
    } catch (const saal::jpl::SpkError& e) {
      return saal::fail(fn, e.what());
    }
    return 0;
  });
}

// Gives the geocentric Sun and Moon at a UTC day count. It converts the time to TAI and ET,
// evaluates the loaded chains, then rotates each J2000 vector into TEME of date. The outputs are
// written only after every step has succeeded.
SAAL_API int32_t JplCompSunMoonPos(double ds50Utc, double sunPos[3], double moonPos[3]) {
  constexpr const char* fn = "JplCompSunMoonPos";
  return saal::status_call(fn, [&]() -> int32_t {
    if (!std::isfinite(ds50Utc)) return saal::fail(fn, "ds50 is not finite");
    // The view keeps this ephemeris alive for the whole call, even if another thread publishes a
    // new one meanwhile.
    const saal::jpl::EphemerisView e = saal::jpl::current_ephemeris();
    if (!e) return saal::fail(fn, "no JPL ephemeris loaded");
    // Both ends of the loaded span are accepted.
    if (ds50Utc < e->first_utc || ds50Utc > e->last_utc)
      return saal::fail(fn, "ds50 ", ds50Utc, " outside the loaded span ", e->first_utc, "..", e->last_utc);

    const double tai = UTCToTAI(ds50Utc);
    if (!std::isfinite(tai)) return saal::fail(fn, "ds50 ", ds50Utc, ": ", std::string(saal::last_error()));
    double sun_j2k[3], moon_j2k[3];
    if (!e->sun_and_moon(saal::jpl::et_from_tai(tai), sun_j2k, moon_j2k))
      return saal::fail(fn, "ds50 ", ds50Utc, " falls in a gap of the loaded ephemeris");

    // Only positions are rotated. The zero vector fills the velocity input, and the rotated
    // velocity is discarded.
    const double no_velocity[3] = {0.0, 0.0, 0.0};
    double sun[3], moon[3], ignored[3];
    if (RotJ2KToDate(kRotationModel, kNutationTerms, tai, sun_j2k, no_velocity, sun, ignored) != 0 ||
        RotJ2KToDate(kRotationModel, kNutationTerms, tai, moon_j2k, no_velocity, moon, ignored) != 0)
      return saal::fail(fn, "ds50 ", ds50Utc, ": ", std::string(saal::last_error()));
    // Copied only after both rotations succeed, so a failure leaves the caller's arrays untouched.
    for (int k = 0; k < 3; ++k) {
      sunPos[k] = sun[k];
      moonPos[k] = moon[k];
    }
    return 0;
  });
}

}  // extern "C"
