// KepToEqnx and EqnxToKep: the equinoctial set (a_f, a_g, chi, psi, L, n) that stays regular at
// e = 0 and i = 0. It is singular at i = 180 degrees, where tan(i/2) has no finite value (double
// rounding leaves it finite but meaningless); retrograde equatorial orbits are not representable.
#include <cmath>

#include "astro/angles.hpp"
#include "astro/input_checks.hpp"
#include "astro/keplerian_slots.hpp"
#include "astro/mean_motion.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

namespace sa = saal::astro;

using enum sa::KepSlot;
enum EqnxSlot { kAf = 0, kAg = 1, kChi = 2, kPsi = 3, kL = 4, kN = 5 };

// NaN inputs give NaN quietly; infinities are reported. Either way every slot is NaN.
bool usable(const char* fn, const double in[6], double out[6]) {
  const sa::Finiteness f = sa::classify(in, 6);
  if (f == sa::Finiteness::Finite) return true;
  sa::fill_nan(out, 6);
  if (f == sa::Finiteness::HasInfinity) saal::fail(fn, "elements are not finite");
  return false;
}

void kep_to_eqnx(const double kep[6], double eqnx[6]) {
  if (!usable("KepToEqnx", kep, eqnx)) return;
  const double node = sa::reduced_radians(kep[kNode]);
  const double lon_perigee = sa::reduced_radians(kep[kPerigee] + kep[kNode]);
  const double tan_half_i = std::tan(0.5 * sa::reduced_radians(kep[kI]));
  double out[6];
  out[kAf] = kep[kE] * std::cos(lon_perigee);
  out[kAg] = kep[kE] * std::sin(lon_perigee);
  out[kChi] = tan_half_i * std::sin(node);
  out[kPsi] = tan_half_i * std::cos(node);
  out[kL] = sa::wrap_degrees(kep[kM] + kep[kPerigee] + kep[kNode]);
  out[kN] = kep[kA] > 0.0 ? sa::mean_motion_rev_per_day(kep[kA]) : std::nan("");
  if (!std::isfinite(out[kN])) {
    out[kN] = std::nan("");
    saal::fail("KepToEqnx", "semi-major axis ", kep[kA], " gives no finite mean motion");
  }
  for (int k = 0; k < 6; ++k) eqnx[k] = out[k];
}

void eqnx_to_kep(const double eqnx[6], double kep[6]) {
  if (!usable("EqnxToKep", eqnx, kep)) return;
  // atan2(0, 0) = 0 splits the angles when e = 0 or i = 0: perigee and node fold into L.
  const double lon_perigee = std::atan2(eqnx[kAg], eqnx[kAf]) * sa::kDegPerRad;
  const double node = std::atan2(eqnx[kChi], eqnx[kPsi]) * sa::kDegPerRad;
  double out[6];
  out[kE] = std::hypot(eqnx[kAf], eqnx[kAg]);
  out[kI] = 2.0 * std::atan(std::hypot(eqnx[kChi], eqnx[kPsi])) * sa::kDegPerRad;
  out[kNode] = sa::wrap_degrees(node);
  out[kPerigee] = sa::wrap_degrees(lon_perigee - node);
  out[kM] = sa::wrap_degrees(eqnx[kL] - lon_perigee);
  out[kA] = eqnx[kN] > 0.0 ? sa::semi_major_axis_km(eqnx[kN]) : std::nan("");
  if (!std::isfinite(out[kA])) {
    out[kA] = std::nan("");
    saal::fail("EqnxToKep", "mean motion ", eqnx[kN], " gives no finite semi-major axis");
  }
  for (int k = 0; k < 6; ++k) kep[k] = out[k];
}

}  // namespace

extern "C" SAAL_API void KepToEqnx(const double kep[6], double eqnx[6]) {
  saal::value_call("KepToEqnx", [&] { kep_to_eqnx(kep, eqnx); }, [&] { sa::fill_nan(eqnx, 6); });
}

extern "C" SAAL_API void EqnxToKep(const double eqnx[6], double kep[6]) {
  saal::value_call("EqnxToKep", [&] { eqnx_to_kep(eqnx, kep); }, [&] { sa::fill_nan(kep, 6); });
}
