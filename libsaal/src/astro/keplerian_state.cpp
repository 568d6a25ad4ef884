// KepToPosVel and PosVelToKep: two-body conversions between Keplerian elements (a, e, i, M, node,
// perigee) and position/velocity, frame-agnostic, with the library's mu.
#include <cmath>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "astro/input_checks.hpp"
#include "astro/kepler_equation.hpp"
#include "astro/keplerian_slots.hpp"
#include "astro/vec3.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace {

using saal::astro::Vec3;
namespace sa = saal::astro;

using enum sa::KepSlot;

// Thresholds under which the node or the perigee is undefined and set to 0.
constexpr double kEquatorialSinI = 1e-12;
// PosVelToKep sets the perigee to 0 when the eccentricity is below this. The true anomaly then
// equals the argument of latitude, and the mean anomaly carries the position along the orbit.
constexpr double kCircularEcc = 1e-12;
// PosVelToKep refuses any |e - 1| below this band. KepToPosVel refuses only e exactly 1, because
// neither of its branches accepts that value.
constexpr double kParabolicBand = 1e-12;

// Position and velocity in the orbit plane. They become frame vectors once multiplied onto the p
// and q unit vectors in kep_to_pos_vel.
struct PlaneState {
  double x, y, vx, vy;  // perifocal: x towards periapsis
};

// Solves Kepler's equation for E, then sets x = a (cos E - e) and y = a sqrt(1 - e^2) sin E; the
// velocities are the time derivatives of x and y. For example, with e = 0 and M = 90 deg, E =
// pi/2, so x = 0, y = a, vx = -a n and vy = 0.
PlaneState elliptic_plane_state(double a, double e, double mean_anomaly_deg) {
  const double big_e = sa::eccentric_anomaly(sa::reduced_radians(mean_anomaly_deg), e);
  const double cos_e = std::cos(big_e), sin_e = std::sin(big_e);
  // The factored form (1 - e)(1 + e) avoids the cancellation that 1 - e*e suffers as e approaches
  // 1.
  const double sqrt_one_minus_e2 = std::sqrt((1.0 - e) * (1.0 + e));
  // dE/dt = n / (1 - e cos E), with the mean motion n = sqrt(mu / a^3) written as sqrt(mu / a) /
  // a.
  const double e_dot = std::sqrt(saal::kMuKm3s2 / a) / a / (1.0 - e * cos_e);
  return {a * (cos_e - e), a * sqrt_one_minus_e2 * sin_e, -a * sin_e * e_dot,
          a * sqrt_one_minus_e2 * cos_e * e_dot};
}

// a < 0: the mean anomaly is not periodic here, so it is taken as given.
PlaneState hyperbolic_plane_state(double a, double e, double mean_anomaly_deg) {
  // hyperbolic_anomaly returns NaN when H overflows. That NaN flows into the state and is caught
  // by the finiteness check in kep_to_pos_vel.
  const double h = sa::hyperbolic_anomaly(mean_anomaly_deg * sa::kRadPerDeg, e);
  const double cosh_h = std::cosh(h), sinh_h = std::sinh(h);
  const double sqrt_e2_minus_one = std::sqrt((e - 1.0) * (e + 1.0));
  // dH/dt = n / (e cosh H - 1), where n = sqrt(mu / |a|^3) and -a = |a|.
  const double h_dot = std::sqrt(-saal::kMuKm3s2 / a) / (-a) / (e * cosh_h - 1.0);
  // Because a < 0, x = |a| (e - cosh H) is positive at periapsis. For example, a = -10000 and e =
  // 2 give x = 10000 at H = 0, which is the periapsis distance |a| (e - 1).
  return {a * (cosh_h - e), -a * sqrt_e2_minus_one * sinh_h, a * sinh_h * h_dot,
          -a * sqrt_e2_minus_one * cosh_h * h_dot};
}

// Unlike the NaN-quiet rule elsewhere, NaN elements are refused and reported here too. pos and vel
// receive either a full finite state or NaN.
void kep_to_pos_vel(const double kep[6], double pos[3], double vel[3]) {
  constexpr const char* fn = "KepToPosVel";
  // Fills both outputs with NaN before recording the error, so no path returns with stale caller
  // values. It returns void, which lets `return refuse(...)` end the function.
  auto refuse = [&](auto... reason) {
    sa::fill_nan(pos, 3);
    sa::fill_nan(vel, 3);
    saal::fail(fn, reason...);
  };
  if (sa::classify(kep, 6) != sa::Finiteness::Finite) return refuse("elements are not finite");
  const double a = kep[kA], e = kep[kE];
  PlaneState s;
  // e in [0, 1) with a > 0 is elliptic, and e > 1 with a < 0 is hyperbolic. Everything else is
  // refused: e = 1, negative e, or mismatched signs such as a = 7000 with e = 1.2.
  if (e >= 0.0 && e < 1.0 && a > 0.0) {
    s = elliptic_plane_state(a, e, kep[kM]);
  } else if (e > 1.0 && a < 0.0) {
    s = hyperbolic_plane_state(a, e, kep[kM]);
  } else {
    return refuse("no orbit with semi-major axis ", a, " and eccentricity ", e,
                  " (elliptic needs a > 0 and 0 <= e < 1, hyperbolic a < 0 and e > 1)");
  }
  const sa::SinCos node = sa::sin_cos_degrees(kep[kNode]);
  const sa::SinCos perigee = sa::sin_cos_degrees(kep[kPerigee]);
  const sa::SinCos incl = sa::sin_cos_degrees(kep[kI]);
  const double cn = node.cos, sn = node.sin, cw = perigee.cos, sw = perigee.sin, ci = incl.cos, si = incl.sin;
  // Unit vectors towards periapsis (p) and 90 degrees ahead of it in the orbit plane (q).
  const Vec3 p{cn * cw - sn * sw * ci, sn * cw + cn * sw * ci, sw * si};
  const Vec3 q{-cn * sw - sn * cw * ci, -sn * sw + cn * cw * ci, cw * si};
  // The in-plane coordinates are mapped onto the frame as x along p plus y along q, for both
  // position and velocity.
  const Vec3 r = s.x * p + s.y * q;
  const Vec3 v = s.vx * p + s.vy * q;
  // The state goes to locals first, so an overflowing or NaN result never reaches pos or vel
  // partly written.
  double r_out[3], v_out[3];
  sa::store(r, r_out);
  sa::store(v, v_out);
  if (sa::classify(r_out, 3) != sa::Finiteness::Finite || sa::classify(v_out, 3) != sa::Finiteness::Finite)
    return refuse("semi-major axis ", a, " and eccentricity ", e, " give no finite state");
  sa::store(r, pos);
  sa::store(v, vel);
}

// Refuses NaN or infinite inputs, a zero position, zero angular momentum and near-parabolic
// orbits. kep is written only after all six results are finite.
void pos_vel_to_kep(const double pos[3], const double vel[3], double kep[6]) {
  constexpr const char* fn = "PosVelToKep";
  auto refuse = [&](auto... reason) {
    sa::fill_nan(kep, 6);
    saal::fail(fn, reason...);
  };
  if (sa::worse(sa::classify(pos, 3), sa::classify(vel, 3)) != sa::Finiteness::Finite)
    return refuse("position or velocity is not finite");
  const Vec3 r = sa::load(pos), v = sa::load(vel);
  const double r_mag = sa::norm(r);
  if (r_mag == 0.0) return refuse("position is zero");
  const Vec3 h = sa::cross(r, v);
  const double h_mag = sa::norm(h);
  if (h_mag == 0.0) return refuse("position and velocity are parallel (no orbital plane)");
  const double mu = saal::kMuKm3s2;
  const double v2 = sa::dot(v, v);
  const double r_dot_v = sa::dot(r, v);
  // The eccentricity vector ((v^2 - mu/r) r - (r.v) v) / mu points at periapsis; its length is e.
  const Vec3 ecc_vec = (1.0 / mu) * ((v2 - mu / r_mag) * r - r_dot_v * v);
  const double e = sa::norm(ecc_vec);
  // By vis-viva, 1/a = 2/r - v^2/mu, which is negative for hyperbolic states and so gives the a <
  // 0 that KepToPosVel expects. An exact zero is refused even outside the band, since 1/inv_a
  // would be infinite.
  const double inv_a = 2.0 / r_mag - v2 / mu;
  if (std::fabs(e - 1.0) < kParabolicBand || inv_a == 0.0)
    return refuse("the orbit is parabolic (eccentricity ", e, ")");
  const double a = 1.0 / inv_a;

  const double h_xy = std::hypot(h[0], h[1]);
  // atan2 of the nonnegative h_xy keeps the inclination in [0, 180] deg; h along -z gives 180.
  const double incl = std::atan2(h_xy, h[2]);
  // Covers both prograde and retrograde equatorial orbits, since it tests sin i.
  const bool equatorial = h_xy / h_mag < kEquatorialSinI;
  // Node line and its in-plane normal; with no node the x axis stands in for it.
  const Vec3 node_dir = equatorial ? Vec3{1.0, 0.0, 0.0} : Vec3{-h[1] / h_xy, h[0] / h_xy, 0.0};
  // This is the angle of node_dir = (-h_y, h_x) / h_xy. For example, h = (0, -1, 1) gives node_dir
  // = (1, 0, 0) and node = 0.
  const double node = equatorial ? 0.0 : std::atan2(h[0], -h[1]);
  const Vec3 normal = (1.0 / h_mag) * h;
  // The in-plane direction 90 deg ahead of node_dir in the sense of motion. It supplies the second
  // axis for the atan2 calls that follow.
  const Vec3 ahead_of_node = sa::cross(normal, node_dir);

  // Measured from node_dir, or from the x axis for equatorial orbits. In that case the perigee
  // returned is measured from the x axis rather than from a node.
  const double arg_latitude = std::atan2(sa::dot(r, ahead_of_node), sa::dot(r, node_dir));
  const double perigee =
      e < kCircularEcc ? 0.0 : std::atan2(sa::dot(ecc_vec, ahead_of_node), sa::dot(ecc_vec, node_dir));
  // Left unwrapped; only its sine and cosine are used.
  const double true_anomaly = arg_latitude - perigee;
  const double cos_nu = std::cos(true_anomaly), sin_nu = std::sin(true_anomaly);

  double mean_anomaly_deg;
  if (e < 1.0) {
    // Uses cos E = (e + cos nu) / (1 + e cos nu) and sin E = sqrt(1 - e^2) sin nu / (1 + e cos
    // nu). The shared positive denominator drops out of atan2, so e = 0 gives E = nu.
    const double big_e = std::atan2(std::sqrt((1.0 - e) * (1.0 + e)) * sin_nu, e + cos_nu);
    mean_anomaly_deg = sa::wrap_degrees((big_e - e * std::sin(big_e)) * sa::kDegPerRad);
  } else {
    // Not an angle: kept signed and unwrapped (negative before periapsis). e sinh H = r.v /
    // sqrt(-mu a) stays accurate near the asymptotes, where 1 + e cos(nu) vanishes.
    const double sinh_h = r_dot_v / (e * std::sqrt(-mu * a));
    // M = e sinh H - H, with H recovered as asinh(sinh H).
    mean_anomaly_deg = (e * sinh_h - std::asinh(sinh_h)) * sa::kDegPerRad;
  }
  // The order follows KepSlot: kA, kE, kI, kM, kNode, kPerigee.
  const double out[6] = {a,
                         e,
                         incl * sa::kDegPerRad,
                         mean_anomaly_deg,
                         sa::wrap_degrees(node * sa::kDegPerRad),
                         sa::wrap_degrees(perigee * sa::kDegPerRad)};
  // Overflow, for instance in a = 1 / inv_a when inv_a is tiny, lands here, so kep keeps either
  // six finite values or NaN.
  if (sa::classify(out, 6) != sa::Finiteness::Finite)
    return refuse("the state gives no finite elements");
  for (int k = 0; k < 6; ++k) kep[k] = out[k];
}

}  // namespace

// The second lambda writes the same NaN outputs as refuse. A caller therefore sees one failure
// shape whichever path reports the failure.
extern "C" SAAL_API void KepToPosVel(const double kep[6], double pos[3], double vel[3]) {
  saal::value_call(
      "KepToPosVel", [&] { kep_to_pos_vel(kep, pos, vel); },
      [&] {
        sa::fill_nan(pos, 3);
        sa::fill_nan(vel, 3);
      });
}

extern "C" SAAL_API void PosVelToKep(const double pos[3], const double vel[3], double kep[6]) {
  saal::value_call(
      "PosVelToKep", [&] { pos_vel_to_kep(pos, vel, kep); }, [&] { sa::fill_nan(kep, 6); });
}
