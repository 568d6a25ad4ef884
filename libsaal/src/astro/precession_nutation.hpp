// The rotations between J2000 (mean equator and equinox of J2000.0), the mean equator and equinox
// of date (MOD) and TEME (true equator, mean equinox of date): IAU-1976 precession, IAU-1980
// nutation (all 106 terms) and the equation of the equinoxes without its kinematic terms, as SGP4's
// TEME is defined. Frame bias is neglected.
#pragma once

#include "astro/vec3.hpp"

namespace saal::astro {

struct EquatorOfDate {
  double precession[3][3];       // r_MOD = P r_J2000
  double nutation[3][3];         // r_TOD = N r_MOD
  double teme_from_j2000[3][3];  // R3(Eqe) N P
  double equation_of_equinoxes;  // radians
};

// At TT = TAI + 32.184 s. False when the date is not finite or so remote that the series give no
// finite matrix; `out` is then unspecified.
bool equator_of_date(double ds50_tai, EquatorOfDate& out);

// r_MOD from r_TEME and back: N^T R3(-Eqe) and R3(Eqe) N.
Vec3 mod_from_teme(const EquatorOfDate& eq, const Vec3& teme);
Vec3 teme_from_mod(const EquatorOfDate& eq, const Vec3& mod);

}  // namespace saal::astro
