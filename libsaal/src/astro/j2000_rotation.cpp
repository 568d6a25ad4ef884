// RotJ2KToDate and RotDateToJ2K: J2000 <-> TEME with IAU-1976/1980 precession-nutation at
// TT = TAI + 32.184 s. Velocities turn with the same matrix: its rate (about 1e-11 rad/s of
// precession-nutation) is far below what the callers resolve.
#include <cmath>

#include "astro/input_checks.hpp"
#include "astro/precession_nutation.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

namespace sa = saal::astro;

constexpr int32_t kModelIau1980 = 0;
constexpr int32_t kNutationTerms = 106;

// Status 1 leaves the outputs as the caller filled them. NaN vector components flow through the
// rotation to NaN results (status 0), so a NaN state never turns into the caller's zeros.
int32_t rotate(const char* fn, bool to_teme, int32_t model, int32_t n_terms, double ds50_tai,
               const double pos_in[3], const double vel_in[3], double pos_out[3], double vel_out[3]) {
  if (model != kModelIau1980) return saal::fail(fn, "model ", model, " is not 0");
  if (n_terms != kNutationTerms) return saal::fail(fn, "nTerms ", n_terms, " is not 106");
  if (!std::isfinite(ds50_tai)) return saal::fail(fn, "ds50 ", ds50_tai, " is not finite");
  if (sa::worse(sa::classify(pos_in, 3), sa::classify(vel_in, 3)) == sa::Finiteness::HasInfinity)
    return saal::fail(fn, "position or velocity is not finite");
  sa::EquatorOfDate eq;
  if (!sa::equator_of_date(ds50_tai, eq))
    return saal::fail(fn, "ds50 ", ds50_tai, " is outside the range of the precession-nutation model");
  const sa::Vec3 r = sa::load(pos_in), v = sa::load(vel_in);
  const sa::Vec3 r_out = to_teme ? sa::multiply(eq.teme_from_j2000, r) : sa::multiply_transposed(eq.teme_from_j2000, r);
  const sa::Vec3 v_out = to_teme ? sa::multiply(eq.teme_from_j2000, v) : sa::multiply_transposed(eq.teme_from_j2000, v);
  sa::store(r_out, pos_out);
  sa::store(v_out, vel_out);
  return 0;
}

}  // namespace

extern "C" SAAL_API int32_t RotJ2KToDate(int32_t model, int32_t nTerms, double ds50Tai, const double posJ2k[3],
                                         const double velJ2k[3], double posTeme[3], double velTeme[3]) {
  return saal::status_call("RotJ2KToDate", [&] {
    return rotate("RotJ2KToDate", true, model, nTerms, ds50Tai, posJ2k, velJ2k, posTeme, velTeme);
  });
}

extern "C" SAAL_API int32_t RotDateToJ2K(int32_t model, int32_t nTerms, double ds50Tai, const double posTeme[3],
                                         const double velTeme[3], double posJ2k[3], double velJ2k[3]) {
  return saal::status_call("RotDateToJ2K", [&] {
    return rotate("RotDateToJ2K", false, model, nTerms, ds50Tai, posTeme, velTeme, posJ2k, velJ2k);
  });
}
