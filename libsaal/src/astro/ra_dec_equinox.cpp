// RotRADec_DateToEqnx and RotRADec_EqnxToDate: directions of date (TEME) to and from J2000
// (code 2) or the mean equator and equinox of date (code 1).
#include <cmath>

#include "astro/angles.hpp"
#include "astro/precession_nutation.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

namespace sa = saal::astro;

// Only the full 106-term nutation is accepted, matching the series equator_of_date evaluates.
constexpr int32_t kNutationTerms = 106;
constexpr int32_t kEquinoxOfDate = 1;
constexpr int32_t kEquinoxJ2000 = 2;

// Unit vector of an RA/Dec direction given in degrees.
sa::Vec3 unit_vector(double ra_deg, double dec_deg) {
  const sa::SinCos ra = sa::sin_cos_degrees(ra_deg), dec = sa::sin_cos_degrees(dec_deg);
  return {dec.cos * ra.cos, dec.cos * ra.sin, dec.sin};
}

// NaN angles give NaN directions (status 0); infinite ones are refused.
int32_t rotate_direction(const char* fn, bool from_date, int32_t n_terms, int32_t equinox_code,
                         double ds50_utc, double ra_deg, double dec_deg, double* ra_out, double* dec_out) {
  // Every check comes before any output write, so a nonzero status leaves raOut and decOut
  // untouched.
  if (n_terms != kNutationTerms) return saal::fail(fn, "nTerms ", n_terms, " is not 106");
  if (equinox_code != kEquinoxOfDate && equinox_code != kEquinoxJ2000)
    return saal::fail(fn, "unknown equinox code ", equinox_code);
  if (!std::isfinite(ds50_utc)) return saal::fail(fn, "ds50 ", ds50_utc, " is not finite");
  if (std::isinf(ra_deg) || std::isinf(dec_deg)) return saal::fail(fn, "right ascension or declination is infinite");
  sa::EquatorOfDate eq;
  // Converts the date to TAI because equator_of_date takes a TAI ds50.
  if (!sa::equator_of_date(UTCToTAI(ds50_utc), eq))
    return saal::fail(fn, "ds50 ", ds50_utc, " is outside the range of the precession-nutation model");
  const sa::Vec3 u = unit_vector(ra_deg, dec_deg);
  sa::Vec3 w;
  // Code 2 applies the whole matrix, transposed when going from date to J2000. Code 1 applies only
  // nutation and the equation of the equinoxes, leaving precession out.
  if (equinox_code == kEquinoxJ2000)
    w = from_date ? sa::multiply_transposed(eq.teme_from_j2000, u) : sa::multiply(eq.teme_from_j2000, u);
  else
    w = from_date ? sa::mod_from_teme(eq, u) : sa::teme_from_mod(eq, u);
  *ra_out = sa::wrap_degrees(std::atan2(w[1], w[0]) * sa::kDegPerRad);
  *dec_out = std::atan2(w[2], std::hypot(w[0], w[1])) * sa::kDegPerRad;
  // Output angles come from atan2 on the rotated vector, so a NaN input yields NaN angles with
  // status 0.
  return 0;
}

}  // namespace

// from_date = true: TEME to the chosen equinox.
extern "C" SAAL_API int32_t RotRADec_DateToEqnx(int32_t nTerms, int32_t equinoxCode, double ds50Utc, double raDeg,
                                                double decDeg, double* raOut, double* decOut) {
  return saal::status_call("RotRADec_DateToEqnx", [&] {
    return rotate_direction("RotRADec_DateToEqnx", true, nTerms, equinoxCode, ds50Utc, raDeg, decDeg, raOut,
                            decOut);
  });
}

// from_date = false: the chosen equinox to TEME.
extern "C" SAAL_API int32_t RotRADec_EqnxToDate(int32_t nTerms, int32_t equinoxCode, double ds50Utc, double raDeg,
                                                double decDeg, double* raOut, double* decOut) {
  return saal::status_call("RotRADec_EqnxToDate", [&] {
    return rotate_direction("RotRADec_EqnxToDate", false, nTerms, equinoxCode, ds50Utc, raDeg, decDeg, raOut,
                            decOut);
  });
}
