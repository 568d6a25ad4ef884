// ECIToEFGTime, EFGToECITime, EFGToECRTime, ECRToEFGTime: TEME <-> Earth-fixed Greenwich (no polar
// motion) <-> Earth-fixed with polar motion, at a UTC instant.
#include <cmath>

#include "astro/earth_orientation.hpp"
#include "astro/input_checks.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

namespace sa = saal::astro;
using sa::Vec3;

// Four conversions in two mutually inverse pairs; one switch in transform_state picks the rotation
// for each.
enum class Transform { EfgFromTeme, TemeFromEfg, EcrFromEfg, EfgFromEcr };

// Every failure path in transform_state calls this, so a refused call sets all six outputs rather
// than leaving some unwritten.
void fill_nan_state(double pos[3], double vel[3]) {
  sa::fill_nan(pos, 3);
  sa::fill_nan(vel, 3);
}

// A non-finite time is reported; a NaN vector gives NaN quietly, an infinite one is reported.
void transform_state(const char* fn, Transform kind, double ds50_utc, const double pos_in[3],
                     const double vel_in[3], double pos_out[3], double vel_out[3]) {
  if (!std::isfinite(ds50_utc)) {
    fill_nan_state(pos_out, vel_out);
    saal::fail(fn, "ds50 ", ds50_utc, " is not finite");
    return;
  }
  const sa::Finiteness vectors = sa::worse(sa::classify(pos_in, 3), sa::classify(vel_in, 3));
  if (vectors != sa::Finiteness::Finite) {
    fill_nan_state(pos_out, vel_out);
    if (vectors == sa::Finiteness::HasInfinity) saal::fail(fn, "position or velocity is not finite");
    return;
  }
  const Vec3 r = sa::load(pos_in), v = sa::load(vel_in);
  Vec3 r_out, v_out;
  switch (kind) {
    case Transform::EfgFromTeme:
    case Transform::TemeFromEfg: {
      // The angle is checked even though the time is finite, and a non-finite angle gives NaN
      // outputs with its own failure text.
      const double theta = sa::greenwich_angle_at_utc(ds50_utc);
      if (!std::isfinite(theta)) {
        fill_nan_state(pos_out, vel_out);
        saal::fail(fn, "no Greenwich angle at ds50 ", ds50_utc);
        return;
      }
      // Both directions use the same angle. efg_from_teme subtracts w z x r from the rotated
      // velocity, and teme_from_efg adds it back before rotating by -theta, so the two undo each
      // other.
      if (kind == Transform::EfgFromTeme)
        sa::efg_from_teme(theta, r, v, r_out, v_out);
      else
        sa::teme_from_efg(theta, r, v, r_out, v_out);
      break;
    }
    case Transform::EcrFromEfg:
    case Transform::EfgFromEcr: {
      double w[3][3];
      // W maps EFG to ECR. Being a rotation, its transpose is its inverse, which is how EfgFromEcr
      // undoes it without a second matrix. Velocity gets the same fixed rotation with no rate
      // term.
      sa::polar_motion_matrix(ds50_utc, w);
      const bool forward = kind == Transform::EcrFromEfg;
      r_out = forward ? sa::multiply(w, r) : sa::multiply_transposed(w, r);
      v_out = forward ? sa::multiply(w, v) : sa::multiply_transposed(w, v);
      break;
    }
  }
  // Outputs are written last, so callers may pass the input arrays as outputs.
  sa::store(r_out, pos_out);
  sa::store(v_out, vel_out);
}

// The kind is a template argument, so each exported function is its own instantiation with the
// conversion fixed at compile time.
template <Transform kind>
void guarded_transform(const char* fn, double ds50_utc, const double pos_in[3], const double vel_in[3],
                       double pos_out[3], double vel_out[3]) {
  // value_call receives the body and a fallback that writes NaN to all six outputs.
  saal::value_call(
      fn, [&] { transform_state(fn, kind, ds50_utc, pos_in, vel_in, pos_out, vel_out); },
      [&] { fill_nan_state(pos_out, vel_out); });
}

}  // namespace

extern "C" SAAL_API void ECIToEFGTime(double ds50Utc, const double posTeme[3], const double velTeme[3],
                                      double posEfg[3], double velEfg[3]) {
  guarded_transform<Transform::EfgFromTeme>("ECIToEFGTime", ds50Utc, posTeme, velTeme, posEfg, velEfg);
}

extern "C" SAAL_API void EFGToECITime(double ds50Utc, const double posEfg[3], const double velEfg[3],
                                      double posTeme[3], double velTeme[3]) {
  guarded_transform<Transform::TemeFromEfg>("EFGToECITime", ds50Utc, posEfg, velEfg, posTeme, velTeme);
}

extern "C" SAAL_API void EFGToECRTime(double ds50Utc, const double posEfg[3], const double velEfg[3],
                                      double posEcr[3], double velEcr[3]) {
  // Here ds50Utc only selects the polar-motion offsets; no Greenwich rotation is applied.
  guarded_transform<Transform::EcrFromEfg>("EFGToECRTime", ds50Utc, posEfg, velEfg, posEcr, velEcr);
}

extern "C" SAAL_API void ECRToEFGTime(double ds50Utc, const double posEcr[3], const double velEcr[3],
                                      double posEfg[3], double velEfg[3]) {
  guarded_transform<Transform::EfgFromEcr>("ECRToEFGTime", ds50Utc, posEcr, velEcr, posEfg, velEfg);
}
