// Earth orientation at a UTC instant: the FK5 Greenwich angle from UT1 and the polar-motion matrix
// from the loaded time constants.
#pragma once

#include "astro/vec3.hpp"

namespace saal::astro {

// ThetaGrnwchFK5(UTCToUT1(t)), radians. t must be finite.
double greenwich_angle_at_utc(double ds50_utc);

// W = eraPom00(x_p, y_p, 0): r_ECR = W r_EFG. Identity when no polar motion is loaded.
void polar_motion_matrix(double ds50_utc, double w[3][3]);

// TEME <-> EFG at Greenwich angle theta. Velocities carry the Earth-rotation term.
void efg_from_teme(double theta, const Vec3& r, const Vec3& v, Vec3& r_efg, Vec3& v_efg);
void teme_from_efg(double theta, const Vec3& r_efg, const Vec3& v_efg, Vec3& r, Vec3& v);

}  // namespace saal::astro
