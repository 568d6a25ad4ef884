#include "astro/precession_nutation.hpp"

#include <erfa.h>

#include <cmath>

#include "common/day_count_constants.hpp"

namespace saal::astro {

bool equator_of_date(double ds50_tai, EquatorOfDate& out) {
  if (!std::isfinite(ds50_tai)) return false;
  // Two-part Julian date keeps the fraction of the day at full precision.
  const double jd1 = kJulianDateOfDs50Zero;
  const double jd2 = ds50_tai + kTtMinusTaiDays;
  eraPmat76(jd1, jd2, out.precession);
  double dpsi = 0.0, deps = 0.0;
  eraNut80(jd1, jd2, &dpsi, &deps);
  const double mean_obliquity = eraObl80(jd1, jd2);
  // The same matrix eraNutm80 builds, without evaluating the series a second time.
  eraNumat(mean_obliquity, dpsi, deps, out.nutation);
  out.equation_of_equinoxes = dpsi * std::cos(mean_obliquity);
  eraRxr(out.nutation, out.precession, out.teme_from_j2000);
  eraRz(out.equation_of_equinoxes, out.teme_from_j2000);
  return all_finite(out.teme_from_j2000) && std::isfinite(out.equation_of_equinoxes);
}

Vec3 mod_from_teme(const EquatorOfDate& eq, const Vec3& teme) {
  const double c = std::cos(eq.equation_of_equinoxes), s = std::sin(eq.equation_of_equinoxes);
  return multiply_transposed(eq.nutation, rotate_z(c, -s, teme));
}

Vec3 teme_from_mod(const EquatorOfDate& eq, const Vec3& mod) {
  const double c = std::cos(eq.equation_of_equinoxes), s = std::sin(eq.equation_of_equinoxes);
  return rotate_z(c, s, multiply(eq.nutation, mod));
}

}  // namespace saal::astro
