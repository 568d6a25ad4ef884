// SGP4 propagation: secular and drag updates, deep-space terms, long-period and short-period
// periodics, Kepler's equation, and the position and velocity in TEME.
#include <cmath>
#include <numbers>

#include "sgp4/deep_space.hpp"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_constants.hpp"
#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4 {
namespace {

// Solves Kepler's equation in the equinoctial form u = E - axnl sin E + aynl cos E by Newton's
// method. Steps are capped at 0.95 rad so high eccentricities cannot overshoot. A step below 1e-12
// leaves an error of the order of its square, so the sine and cosine are taken at the final
// iterate: exact to double precision.
struct KeplerSolution {
  double sin_e, cos_e;
};

// Newton's method starts from E = u. The 9999.9 seed makes sure the loop runs at least once, and
// it stops after 40 iterations even if the step has not dropped below 1e-12.
KeplerSolution solve_kepler(double u, double axnl, double aynl) {
  constexpr int kMaxIterations = 40;
  double eo1 = u;
  double step = 9999.9;
  for (int k = 0; k < kMaxIterations && std::fabs(step) >= 1.0e-12; ++k) {
    const double sineo1 = std::sin(eo1);
    const double coseo1 = std::cos(eo1);
    step = 1.0 - coseo1 * axnl - sineo1 * aynl;
    // This is f / f', where f(E) = u - E + axnl sin E - aynl cos E and f'(E) = -(1 - axnl cos E -
    // aynl sin E).
    step = (u - aynl * coseo1 + axnl * sineo1 - eo1) / step;
    // A raw step of 1.3 is cut to 0.95, and -2.0 to -0.95.
    if (std::fabs(step) >= 0.95) step = step > 0.0 ? 0.95 : -0.95;
    eo1 = eo1 + step;
  }
  return {std::sin(eo1), std::cos(eo1)};
}

}  // namespace

// Propagates without a carried resonance walk.
State propagate(const Record& r, double t) noexcept { return propagate(r, t, nullptr); }

// Computes the mean elements after the secular, drag and deep-space updates; carried is only
// passed on to deep_space::secular.
SecularElements secular_elements(const Record& r, double t, deep_space::ResonanceIntegrator* carried) noexcept {
  SecularElements e;

  // Secular gravity and atmospheric drag.
  const double xmdf = r.mo + r.mdot * t;
  const double argpdf = r.argpo + r.argpdot * t;
  const double nodedf = r.nodeo + r.nodedot * t;
  e.argpm = argpdf;
  e.mm = xmdf;
  const double t2 = t * t;
  e.nodem = nodedf + r.nodecf * t2;
  // tempa starts as 1 - cc1 t; propagate squares it to shrink the semi-major axis.
  e.tempa = 1.0 - r.cc1 * t;
  e.tempe = r.bstar * r.cc4 * t;
  e.templ = r.t2cof * t2;
  if (!r.simplified_drag) {
    const double delomg = r.omgcof * t;
    const double delmtemp = 1.0 + r.eta * std::cos(xmdf);
    // At t = 0, delmtemp^3 equals delmo, so delm is 0 and the mean anomaly starts at mo.
    const double delm = r.xmcof * (delmtemp * delmtemp * delmtemp - r.delmo);
    const double temp = delomg + delm;
    e.mm = xmdf + temp;
    e.argpm = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    e.tempa = e.tempa - r.d2 * t2 - r.d3 * t3 - r.d4 * t4;
    // sin(mm) - sinmao is 0 at epoch, so this term adds no eccentricity change there.
    e.tempe = e.tempe + r.bstar * r.cc5 * (std::sin(e.mm) - r.sinmao);
    e.templ = e.templ + r.t3cof * t3 + t4 * (r.t4cof + t * r.t5cof);
  }

  e.nm = r.no;
  e.em = r.ecco;
  e.inclm = r.inclo;
  // deep_space::secular updates em, inclm, argpm, nodem, mm and nm in place and returns its error
  // code.
  if (r.deep_space) e.error = deep_space::secular(r, t, e.em, e.inclm, e.argpm, e.nodem, e.mm, e.nm, carried);
  return e;
}

State propagate(const Record& r, double t, deep_space::ResonanceIntegrator* carried) noexcept {
  State out;
  const SecularElements secular = secular_elements(r, t, carried);
  out.error = secular.error;
  if (out.error != kOk) return out;
  double argpm = secular.argpm;
  double mm = secular.mm;
  double nodem = secular.nodem;
  const double tempa = secular.tempa;
  const double tempe = secular.tempe;
  const double templ = secular.templ;
  double nm = secular.nm;
  double em = secular.em;
  const double inclm = secular.inclm;

  // Written so that NaN fails the test too.
  if (!(nm > 0.0)) {
    out.error = kMeanMotion;
    return out;
  }
  // Drag scales the semi-major axis by tempa^2, and the motion is rederived from it. For example,
  // tempa = 0.99 scales am by 0.9801 and raises nm by about 3.06%.
  const double am = std::pow(kXke / nm, kTwoThirds) * tempa * tempa;
  nm = kXke / std::pow(am, 1.5);
  em = em - tempe;
  // The lower bound -0.001 allows the small negative values that subtracting tempe can produce.
  if (!(em < 1.0 && em >= -0.001)) {
    out.error = kMeanEccentricity;
    return out;
  }
  // The value before the 1e-6 floor is kept for the reported mean state, which clamps it at 0.
  const double mean_eccentricity = em;
  if (em < 1.0e-6) em = 1.0e-6;  // the short-period terms divide by it
  // templ is scaled by the epoch motion no, not the drag-updated nm.
  mm = mm + r.no * templ;
  double xlm = mm + argpm + nodem;

  // fmod keeps the sign, so these angles lie in (-2 pi, 2 pi).
  nodem = std::fmod(nodem, kTwoPi);
  argpm = std::fmod(argpm, kTwoPi);
  xlm = std::fmod(xlm, kTwoPi);
  // The reported mean anomaly is taken before mm is rebuilt from the wrapped angles, so it is not
  // reduced.
  const double mean_anomaly = mm;
  mm = std::fmod(xlm - argpm - nodem, kTwoPi);

  // The mean state is stored before any later check, so errors 3, 4 and 6 still carry it.
  out.mean = {am, mean_eccentricity < 0.0 ? 0.0 : mean_eccentricity, inclm, nodem, argpm, mean_anomaly, nm};

  // Lunar-solar periodics.
  double ep = em;
  double xincp = inclm;
  double argpp = argpm;
  double nodep = nodem;
  double mp = mm;
  double sinip = std::sin(inclm);
  double cosip = std::cos(inclm);
  double aycof = r.aycof;
  double xlcof = r.xlcof;
  double con41 = r.con41;
  double x1mth2 = r.x1mth2;
  double x7thm1 = r.x7thm1;
  if (r.deep_space) {
    deep_space::add_periodics(r.deep_terms->periodics, t, ep, xincp, nodep, argpp, mp);
    if (xincp < 0.0) {
      xincp = -xincp;
      nodep = nodep + std::numbers::pi;
      argpp = argpp - std::numbers::pi;
    }
    // Written so that NaN is also rejected.
    if (!(ep >= 0.0 && ep <= 1.0)) {
      out.error = kPerturbedEccentricity;
      return out;
    }
    // The long- and short-period coefficients follow the perturbed inclination.
    sinip = std::sin(xincp);
    cosip = std::cos(xincp);
    aycof = -0.5 * kJ3OverJ2 * sinip;
    constexpr double kSmallDivisor = 1.5e-12;
    const double one_plus_cosip = std::fabs(cosip + 1.0) > kSmallDivisor ? 1.0 + cosip : kSmallDivisor;
    xlcof = -0.25 * kJ3OverJ2 * sinip * (3.0 + 5.0 * cosip) / one_plus_cosip;
    const double cosisq = cosip * cosip;
    con41 = 3.0 * cosisq - 1.0;
    x1mth2 = 1.0 - cosisq;
    x7thm1 = 7.0 * cosisq - 1.0;
  }

  // Long-period periodics (J3).
  const double axnl = ep * std::cos(argpp);
  // temp is 1 / p, where p = a(1 - e^2); the J3 terms scale with it.
  double temp = 1.0 / (am * (1.0 - ep * ep));
  const double aynl = ep * std::sin(argpp) + temp * aycof;
  const double xl = mp + argpp + nodep + temp * xlcof * axnl;

  // u is the mean argument of latitude; Kepler's equation is solved for the eccentric longitude.
  const double u = std::fmod(xl - nodep, kTwoPi);
  const KeplerSolution k = solve_kepler(u, axnl, aynl);
  const double sineo1 = k.sin_e;
  const double coseo1 = k.cos_e;

  // Short-period preliminaries.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1.0 - el2);
  // A NaN pl also fails this test.
  if (!(pl >= 0.0)) {
    out.error = kSemiLatusRectum;
    return out;
  }
  const double rl = am * (1.0 - ecose);
  // rdotl and rvdotl are the radial and transverse velocities before the short-period terms, in
  // Earth radii per minute scaled by xke.
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1.0 - el2);
  temp = esine / (1.0 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  // sin 2u and cos 2u come from the double-angle identities, without extra trig calls.
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1.0 - 2.0 * sinu * sinu;
  temp = 1.0 / pl;
  const double temp1 = 0.5 * kJ2 * temp;
  const double temp2 = temp1 * temp;

  // Short-period periodics (J2).
  const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su = su - 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
  const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

  // Orientation: u along the radius, v along the motion in the orbit plane.
  const double sinsu = std::sin(su);
  const double cossu = std::cos(su);
  const double snod = std::sin(xnode);
  const double cnod = std::cos(xnode);
  const double sini = std::sin(xinc);
  const double cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const double ux = xmx * sinsu + cnod * cossu;
  const double uy = xmy * sinsu + snod * cossu;
  const double uz = sini * sinsu;
  const double vx = xmx * cossu - cnod * sinsu;
  const double vy = xmy * cossu - snod * sinsu;
  const double vz = sini * cossu;

  // Earth radii are scaled to km, and Earth radii per minute to km/s.
  out.position[0] = mrt * ux * kRadiusKm;
  out.position[1] = mrt * uy * kRadiusKm;
  out.position[2] = mrt * uz * kRadiusKm;
  out.velocity[0] = (mvt * ux + rvdot * vx) * kKmPerSecPerErPerMin;
  out.velocity[1] = (mvt * uy + rvdot * vy) * kKmPerSecPerErPerMin;
  out.velocity[2] = (mvt * uz + rvdot * vz) * kKmPerSecPerErPerMin;

  // A decayed state still has its position and velocity filled. The finite check that follows can
  // replace kDecayed with kNotFinite.
  if (mrt < 1.0) out.error = kDecayed;
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(out.position[k]) || !std::isfinite(out.velocity[k])) out.error = kNotFinite;
  return out;
}

// Codes not listed here, including the unused 5, map to "unknown error".
const char* error_meaning(int error) noexcept {
  switch (error) {
    case kMeanEccentricity: return "mean eccentricity outside [-0.001, 1)";
    case kMeanMotion: return "mean motion is not positive";
    case kPerturbedEccentricity: return "perturbed eccentricity outside [0, 1]";
    case kSemiLatusRectum: return "semi-latus rectum is negative";
    case kDecayed: return "decayed: radius below one Earth radius";
    case kBeyondIntegrationSpan: return "the resonance integration is limited to 1e8 minutes from epoch";
    case kNotFinite: return "the state is not finite";
    default: return "unknown error";
  }
}

}  // namespace saal::sgp4
