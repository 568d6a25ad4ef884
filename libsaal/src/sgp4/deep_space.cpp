/*
 * Computes the lunar-solar deep-space part of the SGP4 theory. initialise reads a Record's epoch
 * elements and builds the Sun and Moon expansion coefficients. It stores the periodic
 * coefficients, the secular rates and, for orbits in the 12- or 24-hour resonance windows, the
 * resonance coefficients in a new shared DeepSpaceTerms. It must run before secular, which
 * dereferences r.deep_terms unchecked. secular adds the linear rates to the mean elements and, for
 * resonant orbits, integrates mean motion and longitude from epoch in 720-minute steps, optionally
 * resuming a caller-held ResonanceIntegrator. add_periodics then adds the lunar-solar periodic
 * terms.
 */
#include "sgp4/deep_space.hpp"

#include <cmath>
#include <memory>
#include <numbers>

#include "sgp4/sgp4_constants.hpp"

namespace saal::sgp4::deep_space {
namespace {

// Earth's rotation rate in rad/min, as the resonance theory fixes it.
constexpr double kRptim = 4.37526908801129966e-3;

// The lunar-solar geometry at epoch: the third-body expansion coefficients for the Sun (s*) and
// the Moon (plain names), shared by the secular rates and the periodic terms.
struct ThirdBodyTerms {
  // Sine and cosine of the epoch inclination and the squared epoch eccentricity; secular_rates,
  // the resonance setup and periodic_coefficients reuse these rather than recompute them.
  double sinim, cosim, emsq;
  double s1, s2, s3, s4, s5, s6, s7;
  double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
  double ss1, ss2, ss3, ss4, ss5, ss6, ss7;
  double sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31, sz32, sz33;
  // Phase angles of the Moon and the Sun at epoch, reduced with fmod; add_periodics advances them
  // by kZnl and kZns per minute.
  double zmol, zmos;
};

// Expansion coefficients of one perturbing body whose orbit is given by the direction cosines
// (zcosg, zsing: argument; zcosi, zsini: inclination; zcosh, zsinh: node relative to the
// satellite's) and the strength cc.
struct BodyCoefficients {
  // s1-s7 carry the body's strength scaled by mean motion and eccentricity, and z1-z33 carry the
  // geometry; the periodic and secular formulas multiply one kind by the other.
  double s1, s2, s3, s4, s5, s6, s7;
  double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

// a1-a10 are the body's direction cosines rotated into the satellite's orbit plane by its
// inclination. x1-x8 are the same quantities rotated further by the satellite's argument of
// perigee. The z terms are quadratic forms in these.
BodyCoefficients body_coefficients(double zcosg, double zsing, double zcosi, double zsini, double zcosh,
                                   double zsinh, double cc, double xnoi, double em, double emsq,
                                   double betasq, double rtemsq, double sinim, double cosim,
                                   double sinomm, double cosomm) {
  const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
  const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
  const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
  const double a8 = zsing * zsini;
  const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
  const double a10 = zcosg * zsini;
  const double a2 = cosim * a7 + sinim * a8;
  const double a4 = cosim * a9 + sinim * a10;
  const double a5 = -sinim * a7 + cosim * a8;
  const double a6 = -sinim * a9 + cosim * a10;

  const double x1 = a1 * cosomm + a2 * sinomm;
  const double x2 = a3 * cosomm + a4 * sinomm;
  const double x3 = -a1 * sinomm + a2 * cosomm;
  const double x4 = -a3 * sinomm + a4 * cosomm;
  const double x5 = a5 * sinomm;
  const double x6 = a6 * sinomm;
  const double x7 = a5 * cosomm;
  const double x8 = a6 * cosomm;

  BodyCoefficients c;
  // z31-z33 come first because z1-z3 use them twice: once weighted by emsq here and once by betasq
  // in the doubling below.
  c.z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
  c.z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
  c.z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
  c.z1 = 3.0 * (a1 * a1 + a2 * a2) + c.z31 * emsq;
  c.z2 = 6.0 * (a1 * a3 + a2 * a4) + c.z32 * emsq;
  c.z3 = 3.0 * (a3 * a3 + a4 * a4) + c.z33 * emsq;
  c.z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
  c.z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
  c.z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
  c.z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
  c.z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
  c.z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
  // The doubling must follow the emsq terms above, giving z1 = 2*(3(a1²+a2²) + z31·e²) +
  // (1-e²)·z31.
  c.z1 = c.z1 + c.z1 + betasq * c.z31;
  c.z2 = c.z2 + c.z2 + betasq * c.z32;
  c.z3 = c.z3 + c.z3 + betasq * c.z33;
  // Each s term builds on s3 = cc/n, so the order matters. With e = 0, rtemsq is 1, so s2 =
  // -0.5·s3, s4 = s3 and s1 = 0.
  c.s3 = cc * xnoi;
  c.s2 = -0.5 * c.s3 / rtemsq;
  c.s4 = c.s3 * rtemsq;
  c.s1 = -15.0 * em * c.s4;
  c.s5 = x1 * x3 + x2 * x4;
  c.s6 = x2 * x3 + x1 * x4;
  c.s7 = x2 * x4 - x1 * x3;
  return c;
}

ThirdBodyTerms third_body_terms(double epoch, double ep, double argpp, double inclp, double nodep,
                                double np) {
  // Solar orbit: fixed direction cosines; strength of the Sun and of the Moon.
  constexpr double kC1ss = 2.9864797e-6;
  constexpr double kC1l = 4.7968065e-7;
  constexpr double kZsinis = 0.39785416;
  constexpr double kZcosis = 0.91744867;
  constexpr double kZcosgs = 0.1945905;
  constexpr double kZsings = -0.98088458;

  ThirdBodyTerms t;
  const double snodm = std::sin(nodep);
  const double cnodm = std::cos(nodep);
  const double sinomm = std::sin(argpp);
  const double cosomm = std::cos(argpp);
  t.sinim = std::sin(inclp);
  t.cosim = std::cos(inclp);
  const double em = ep;
  t.emsq = em * em;
  const double betasq = 1.0 - t.emsq;
  const double rtemsq = std::sqrt(betasq);

  // The Moon's node and argument at epoch (days counted from 1900 Jan 0.5).
  const double day = epoch + 18261.5;
  // xnodce, like zx below, is used only through sin and cos, so a negative remainder from fmod at
  // later epochs does no harm.
  const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(xnodce);
  const double ctem = std::cos(xnodce);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  // zcosil stays within about 0.878-0.949, so zsinil, the positive root, is never zero and the
  // division in the next line is defined.
  const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  // |zsinhl| stays below about 0.29, so this square root is real; the positive root is taken.
  const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  // zx becomes the Moon's argument angle passed to body_coefficients as zcosgl and zsingl: gam
  // plus an atan2 correction, less the node.
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = std::atan2(zx, zy);
  zx = gam + zx - xnodce;
  const double zcosgl = std::cos(zx);
  const double zsingl = std::sin(zx);

  // np must be nonzero; every s term of both bodies scales with this reciprocal.
  const double xnoi = 1.0 / np;
  // For the Sun, the relative-node cosines are those of the satellite's own node, while its
  // argument and inclination are fixed.
  const BodyCoefficients sun = body_coefficients(kZcosgs, kZsings, kZcosis, kZsinis, cnodm, snodm, kC1ss, xnoi,
                                                 em, t.emsq, betasq, rtemsq, t.sinim, t.cosim, sinomm, cosomm);
  // By the angle-difference identities, these are cos and sin of (satellite node - lunar node):
  // the Moon's node relative to the satellite's.
  const double zcosh = zcoshl * cnodm + zsinhl * snodm;
  const double zsinh = snodm * zcoshl - cnodm * zsinhl;
  const BodyCoefficients moon = body_coefficients(zcosgl, zsingl, zcosil, zsinil, zcosh, zsinh, kC1l, xnoi, em,
                                                  t.emsq, betasq, rtemsq, t.sinim, t.cosim, sinomm, cosomm);

  t.ss1 = sun.s1; t.ss2 = sun.s2; t.ss3 = sun.s3; t.ss4 = sun.s4; t.ss5 = sun.s5; t.ss6 = sun.s6; t.ss7 = sun.s7;
  t.sz1 = sun.z1; t.sz2 = sun.z2; t.sz3 = sun.z3;
  t.sz11 = sun.z11; t.sz12 = sun.z12; t.sz13 = sun.z13;
  t.sz21 = sun.z21; t.sz22 = sun.z22; t.sz23 = sun.z23;
  t.sz31 = sun.z31; t.sz32 = sun.z32; t.sz33 = sun.z33;
  t.s1 = moon.s1; t.s2 = moon.s2; t.s3 = moon.s3; t.s4 = moon.s4; t.s5 = moon.s5; t.s6 = moon.s6; t.s7 = moon.s7;
  t.z1 = moon.z1; t.z2 = moon.z2; t.z3 = moon.z3;
  t.z11 = moon.z11; t.z12 = moon.z12; t.z13 = moon.z13;
  t.z21 = moon.z21; t.z22 = moon.z22; t.z23 = moon.z23;
  t.z31 = moon.z31; t.z32 = moon.z32; t.z33 = moon.z33;

  t.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  t.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
  return t;
}

// Each body supplies the coefficients that add_periodics weights by f2, f3 and sin zf. Only the
// sl4/sgh4 and xl4/xgh4 terms bring in kZes and kZel.
LunarSolarPeriodics periodic_coefficients(const ThirdBodyTerms& t) {
  LunarSolarPeriodics p;
  p.zmol = t.zmol;
  p.zmos = t.zmos;
  p.se2 = 2.0 * t.ss1 * t.ss6;
  p.se3 = 2.0 * t.ss1 * t.ss7;
  p.si2 = 2.0 * t.ss2 * t.sz12;
  p.si3 = 2.0 * t.ss2 * (t.sz13 - t.sz11);
  p.sl2 = -2.0 * t.ss3 * t.sz2;
  p.sl3 = -2.0 * t.ss3 * (t.sz3 - t.sz1);
  p.sl4 = -2.0 * t.ss3 * (-21.0 - 9.0 * t.emsq) * kZes;
  p.sgh2 = 2.0 * t.ss4 * t.sz32;
  p.sgh3 = 2.0 * t.ss4 * (t.sz33 - t.sz31);
  p.sgh4 = -18.0 * t.ss4 * kZes;
  p.sh2 = -2.0 * t.ss2 * t.sz22;
  p.sh3 = -2.0 * t.ss2 * (t.sz23 - t.sz21);

  p.ee2 = 2.0 * t.s1 * t.s6;
  p.e3 = 2.0 * t.s1 * t.s7;
  p.xi2 = 2.0 * t.s2 * t.z12;
  p.xi3 = 2.0 * t.s2 * (t.z13 - t.z11);
  p.xl2 = -2.0 * t.s3 * t.z2;
  p.xl3 = -2.0 * t.s3 * (t.z3 - t.z1);
  p.xl4 = -2.0 * t.s3 * (-21.0 - 9.0 * t.emsq) * kZel;
  p.xgh2 = 2.0 * t.s4 * t.z32;
  p.xgh3 = 2.0 * t.s4 * (t.z33 - t.z31);
  p.xgh4 = -18.0 * t.s4 * kZel;
  p.xh2 = -2.0 * t.s2 * t.z22;
  p.xh3 = -2.0 * t.s2 * (t.z23 - t.z21);
  return p;
}

// Below 3 degrees (or above 177) the node rate is dropped: it is singular at the pole of the orbit.
constexpr double kNodeRateInclinationLimit = 5.2359877e-2;

// Sun terms (ss*, sz*, kZns) and Moon terms (s*, z*, kZnl) are formed separately and summed into
// s. Both node-rate terms are zeroed near the polar axis before any division by sin i.
void secular_rates(const ThirdBodyTerms& t, double inclm, DeepSpaceSecular& s) {
  const double ses = t.ss1 * kZns * t.ss5;
  const double sis = t.ss2 * kZns * (t.sz11 + t.sz13);
  const double sls = -kZns * t.ss3 * (t.sz1 + t.sz3 - 14.0 - 6.0 * t.emsq);
  const double sghs = t.ss4 * kZns * (t.sz31 + t.sz33 - 6.0);
  double shs = -kZns * t.ss2 * (t.sz21 + t.sz23);
  const bool near_polar_axis =
      inclm < kNodeRateInclinationLimit || inclm > std::numbers::pi - kNodeRateInclinationLimit;
  if (near_polar_axis) shs = 0.0;
  // At exactly zero inclination, sinim is 0 and shs has already been zeroed, so skipping the
  // division leaves 0 rather than dividing by zero.
  if (t.sinim != 0.0) shs = shs / t.sinim;
  const double sgs = sghs - t.cosim * shs;

  // dedt, didt and dmdt add the Sun's and Moon's contributions directly; domdt and dnodt also need
  // the 1/sin i node terms, handled below.
  s.dedt = ses + t.s1 * kZnl * t.s5;
  s.didt = sis + t.s2 * kZnl * (t.z11 + t.z13);
  s.dmdt = sls - kZnl * t.s3 * (t.z1 + t.z3 - 14.0 - 6.0 * t.emsq);
  const double sghl = t.s4 * kZnl * (t.z31 + t.z33 - 6.0);
  double shll = -kZnl * t.s2 * (t.z21 + t.z23);
  if (near_polar_axis) shll = 0.0;
  s.domdt = sgs + sghl;
  s.dnodt = shs;
  // Part of each node-rate term moves into the perigee rate: domdt loses cos i/sin i times the
  // lunar node term, mirroring sgs above for the Sun.
  if (t.sinim != 0.0) {
    s.domdt = s.domdt - t.cosim / t.sinim * shll;
    s.dnodt = s.dnodt + shll / t.sinim;
  }
}

// Coefficients of the 12-hour resonance (high-eccentricity orbits of about 2 rev/day): the
// eccentricity functions G are polynomial fits in e, valid on the two sides of each break point.
void half_day_resonance(const Record& r, const ThirdBodyTerms& t, double aonv, double theta,
                        DeepSpaceSecular& s) {
  constexpr double kRoot22 = 1.7891679e-6;
  constexpr double kRoot32 = 3.7393792e-7;
  constexpr double kRoot44 = 7.3636953e-9;
  constexpr double kRoot52 = 1.1428639e-7;
  constexpr double kRoot54 = 2.1765803e-9;

  const double cosim = t.cosim;
  const double sinim = t.sinim;
  const double cosisq = cosim * cosim;
  // em and emsq come from r.ecco; initialise passes that same value as ep, so they match t.emsq.
  const double em = r.ecco;
  const double emsq = r.ecco * r.ecco;
  const double eoc = em * emsq;

  // Worked case: e = 0.68 takes the second polynomial for g211-g422 and the quadratic g520 (0.68 ≤
  // 0.715). Since 0.68 < 0.7, it takes the first set for g533, g521 and g532.
  const double g201 = -0.306 - (em - 0.64) * 0.440;
  double g211, g310, g322, g410, g422, g520;
  if (em <= 0.65) {
    g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
    g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
    g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
    g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
    g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
    g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
  } else {
    g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
    g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
    g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
    g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
    g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
    if (em > 0.715)
      g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
    else
      g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
  }
  double g533, g521, g532;
  if (em < 0.7) {
    g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
    g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
    g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
  } else {
    g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
    g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
    g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
  }

  // Inclination functions F.
  const double sini2 = sinim * sinim;
  const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
  const double f221 = 1.5 * sini2;
  const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
  const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
  const double f441 = 35.0 * sini2 * f220;
  const double f442 = 39.3750 * sini2 * sini2;
  const double f522 = 9.84375 * sinim * (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                                         0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
  const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                               6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
  const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
  const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));

  const double nm = r.no;
  const double xno2 = nm * nm;
  const double ainv2 = aonv * aonv;
  // temp1 starts at 3n²·aonv² and gains one aonv factor per degree: the 22 terms use aonv², 32
  // aonv³, 44 aonv⁴, and 52 and 54 aonv⁵. The 44 and 54 terms also carry a factor 2.
  double temp1 = 3.0 * xno2 * ainv2;
  double temp = temp1 * kRoot22;
  s.d2201 = temp * f220 * g201;
  s.d2211 = temp * f221 * g211;
  temp1 = temp1 * aonv;
  temp = temp1 * kRoot32;
  s.d3210 = temp * f321 * g310;
  s.d3222 = temp * f322 * g322;
  temp1 = temp1 * aonv;
  temp = 2.0 * temp1 * kRoot44;
  s.d4410 = temp * f441 * g410;
  s.d4422 = temp * f442 * g422;
  temp1 = temp1 * aonv;
  temp = temp1 * kRoot52;
  s.d5220 = temp * f522 * g520;
  s.d5232 = temp * f523 * g532;
  temp = 2.0 * temp1 * kRoot54;
  s.d5421 = temp * f542 * g521;
  s.d5433 = temp * f543 * g533;
  // xlamo is the epoch value of the resonant longitude M + 2·node - 2·theta; resonance_rates
  // starts the integration from it.
  s.xlamo = std::fmod(r.mo + r.nodeo + r.nodeo - theta - theta, kTwoPi);
  // xfact is that longitude's rate less n, so xldot = xni + xfact gives the full rate once the
  // integrated xni replaces n. It reads s.dmdt and s.dnodt, so secular_rates must run first, as it
  // does in initialise.
  s.xfact = r.mdot + s.dmdt + 2.0 * (r.nodedot + s.dnodt - kRptim) - r.no;
}

// Coefficients of the 24-hour resonance (geosynchronous orbits).
void one_day_resonance(const Record& r, const ThirdBodyTerms& t, double aonv, double theta,
                       DeepSpaceSecular& s) {
  constexpr double kQ22 = 1.7891679e-6;
  constexpr double kQ31 = 2.1460748e-6;
  constexpr double kQ33 = 2.2123015e-7;

  const double cosim = t.cosim;
  const double sinim = t.sinim;
  const double emsq = t.emsq;
  const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
  const double g310 = 1.0 + 2.0 * emsq;
  const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
  const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
  const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
  double f330 = 1.0 + cosim;
  f330 = 1.875 * f330 * f330 * f330;
  const double nm = r.no;
  // del1 holds the common factor 3n²·aonv². s.del2 uses it as is, while s.del3 and s.del1 take one
  // more aonv.
  double del1 = 3.0 * nm * nm * aonv * aonv;
  s.del2 = 2.0 * del1 * f220 * g200 * kQ22;
  s.del3 = 3.0 * del1 * f330 * g300 * kQ33 * aonv;
  s.del1 = del1 * f311 * g310 * kQ31 * aonv;
  // Here the resonant longitude is M + node + perigee - theta, and xfact is its rate less n, using
  // the secular rates from both the record and secular_rates.
  s.xlamo = std::fmod(r.mo + r.nodeo + r.argpo - theta, kTwoPi);
  const double xpidot = r.argpdot + r.nodedot;
  s.xfact = r.mdot + xpidot - kRptim + s.dmdt + s.domdt + s.dnodt - r.no;
}

// Returns the derivatives at one integration point. xndt is the rate of mean motion from the
// resonance terms, and xldot is the longitude rate xni + xfact. xnddt is the second derivative of
// n: by the chain rule, the xli-derivative of xndt times xldot.
ResonanceRates resonance_rates(const Record& r, double xli, double xni, double atime) {
  const DeepSpaceSecular& s = r.deep_terms->secular;
  ResonanceRates d;
  if (s.resonance == Resonance::OneDay) {
    constexpr double kFasx2 = 0.13130908;
    constexpr double kFasx4 = 2.8843198;
    constexpr double kFasx6 = 0.37448087;
    d.xndt = s.del1 * std::sin(xli - kFasx2) + s.del2 * std::sin(2.0 * (xli - kFasx4)) +
             s.del3 * std::sin(3.0 * (xli - kFasx6));
    d.xldot = xni + s.xfact;
    d.xnddt = s.del1 * std::cos(xli - kFasx2) + 2.0 * s.del2 * std::cos(2.0 * (xli - kFasx4)) +
              3.0 * s.del3 * std::cos(3.0 * (xli - kFasx6));
    d.xnddt = d.xnddt * d.xldot;
  } else {
    constexpr double kG22 = 5.7686396;
    constexpr double kG32 = 0.95240898;
    constexpr double kG44 = 1.8014998;
    constexpr double kG52 = 1.0508330;
    constexpr double kG54 = 4.4108898;
    // The 12-hour terms also depend on the argument of perigee, taken as advancing linearly with
    // atime.
    const double xomi = r.argpo + r.argpdot * atime;
    const double x2omi = xomi + xomi;
    const double x2li = xli + xli;
    d.xndt = s.d2201 * std::sin(x2omi + xli - kG22) + s.d2211 * std::sin(xli - kG22) +
             s.d3210 * std::sin(xomi + xli - kG32) + s.d3222 * std::sin(-xomi + xli - kG32) +
             s.d4410 * std::sin(x2omi + x2li - kG44) + s.d4422 * std::sin(x2li - kG44) +
             s.d5220 * std::sin(xomi + xli - kG52) + s.d5232 * std::sin(-xomi + xli - kG52) +
             s.d5421 * std::sin(xomi + x2li - kG54) + s.d5433 * std::sin(-xomi + x2li - kG54);
    d.xldot = xni + s.xfact;
    // Terms in 2·xli carry a factor 2 in the derivative; these are gathered in the last bracket.
    d.xnddt = s.d2201 * std::cos(x2omi + xli - kG22) + s.d2211 * std::cos(xli - kG22) +
              s.d3210 * std::cos(xomi + xli - kG32) + s.d3222 * std::cos(-xomi + xli - kG32) +
              s.d5220 * std::cos(xomi + xli - kG52) + s.d5232 * std::cos(-xomi + xli - kG52) +
              2.0 * (s.d4410 * std::cos(x2omi + x2li - kG44) + s.d4422 * std::cos(x2li - kG44) +
                     s.d5421 * std::cos(xomi + x2li - kG54) + s.d5433 * std::cos(-xomi + x2li - kG54));
    d.xnddt = d.xnddt * d.xldot;
  }
  return d;
}

}  // namespace

void initialise(Record& r) {
  // The theory carries its epoch as a Julian date; the day count goes through that form too, so
  // its rounding is the reference's. Orbits reaching beyond the Moon are sensitive enough to the
  // lunar phase at epoch for that rounding (~1e-10 day) to move them by micrometres.
  const double epoch = (r.epoch_ds50 + kJulianDateOfDs50Zero) - kJulianDateOfDs50Zero;
  const ThirdBodyTerms t = third_body_terms(epoch, r.ecco, r.argpo, r.inclo, r.nodeo, r.no);
  // Each call attaches a fresh DeepSpaceTerms, so a Record still holding the previous pointer
  // keeps its old terms.
  auto terms = std::make_shared<DeepSpaceTerms>();
  terms->periodics = periodic_coefficients(t);
  r.deep_terms = terms;

  DeepSpaceSecular& s = terms->secular;
  // The secular rates must exist before the resonance setup below, whose xfact reads them.
  secular_rates(t, r.inclo, s);

  const double nm = r.no;
  const double em = r.ecco;
  s.resonance = Resonance::None;
  // The two mean-motion windows (rad/min) do not overlap, so at most one resonance is set, and the
  // 12-hour one also needs e ≥ 0.5. Example: nm = 0.0087 with e = 0.3 stays None and returns
  // without resonance coefficients.
  if (nm < 0.0052359877 && nm > 0.0034906585) s.resonance = Resonance::OneDay;
  if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) s.resonance = Resonance::HalfDay;
  if (s.resonance == Resonance::None) return;

  // theta is the Greenwich angle at epoch, so r.gsto must already be set; aonv = (nm/kXke)^(2/3)
  // supplies the powers that scale each resonance degree.
  const double theta = std::fmod(r.gsto, kTwoPi);
  const double aonv = std::pow(nm / kXke, 2.0 / 3.0);
  if (s.resonance == Resonance::HalfDay)
    half_day_resonance(r, t, aonv, theta, s);
  else
    one_day_resonance(r, t, aonv, theta, s);
}

// Builds the integrator state at epoch: mean motion r.no and rates at the epoch longitude xlamo.
// Without deep terms or a resonance, the rates stay default-constructed.
ResonanceIntegrator resonance_at_epoch(const Record& r) noexcept {
  ResonanceIntegrator at_epoch;
  at_epoch.xni = r.no;
  if (r.deep_terms && r.deep_terms->secular.resonance != Resonance::None)
    at_epoch.rates = resonance_rates(r, r.deep_terms->secular.xlamo, r.no, 0.0);
  return at_epoch;
}

static bool on_the_way_to(const ResonanceIntegrator& state, double t) noexcept {
  // The walk towards t passes through every whole step between epoch and t, including the one
  // where it stops; a state beyond t, or on the other side of epoch, is not on the way.
  if (state.atime == 0.0) return true;
  // Example: a state at atime 1440 serves t = 2000, but not t = 1000 or t = -300; those restart
  // from epoch.
  return state.atime > 0.0 ? t >= state.atime : t <= state.atime;
}

// The element arguments are in/out: the linear rates times t are added to the values passed in. nm
// is reset to r.no and, for resonant orbits, replaced by the integrated value.
int secular(const Record& r, double t, double& em, double& inclm, double& argpm, double& nodem, double& mm,
            double& nm, ResonanceIntegrator* carried) noexcept {
  const DeepSpaceSecular& s = r.deep_terms->secular;
  em = em + s.dedt * t;
  inclm = inclm + s.didt * t;
  argpm = argpm + s.domdt * t;
  nodem = nodem + s.dnodt * t;
  mm = mm + s.dmdt * t;
  nm = r.no;
  if (s.resonance == Resonance::None) return kOk;
  // Written as !(<=) so that NaN and infinite t are refused; an infinite t would otherwise keep
  // the step loop below running forever.
  if (!(std::fabs(t) <= kMaxResonanceMinutes)) return kBeyondIntegrationSpan;

  // Fixed 720-minute Euler-Maclaurin steps from epoch towards t, then a Taylor step for the rest.
  // The mean longitude is carried as its change since epoch, and the mean anomaly is rebuilt from
  // the epoch anomaly plus changes, so at epoch it is the registered value exactly. A carried
  // state resumes the same walk where an earlier time left it, so the result does not depend on
  // whether it was given.
  constexpr double kStep = 720.0;
  constexpr double kHalfStepSquared = 259200.0;  // 720^2 / 2
  // t = 0 picks -720 but takes no step. Example: t = 2000 steps to atime 1440 and covers the last
  // 560 minutes by the Taylor step. A later call at t = 2500 with the carried state takes one more
  // step, to 2160, leaving a 340-minute remainder.
  const double delt = t > 0.0 ? kStep : -kStep;
  ResonanceIntegrator local;
  ResonanceIntegrator& w = carried ? *carried : local;
  // An absent or unusable carried state restarts the walk from epoch, which is why the result
  // matches with or without it.
  if (!carried || !on_the_way_to(w, t)) w = resonance_at_epoch(r);
  while (std::fabs(t - w.atime) >= kStep) {
    // dli and xni advance with the rates from the start of the step plus a half-step-squared
    // second-derivative term; the rates are then refreshed at the new longitude xlamo + dli.
    w.dli = w.dli + w.rates.xldot * delt + w.rates.xndt * kHalfStepSquared;
    w.xni = w.xni + w.rates.xndt * delt + w.rates.xnddt * kHalfStepSquared;
    w.atime = w.atime + delt;
    w.rates = resonance_rates(r, s.xlamo + w.dli, w.xni, w.atime);
  }
  const ResonanceRates& d = w.rates;
  const double ft = t - w.atime;
  // The remainder ft is below 720 minutes in magnitude; the same second-order form gives n and the
  // longitude change at t.
  nm = w.xni + d.xndt * ft + d.xnddt * ft * ft * 0.5;
  const double dl = w.dli + d.xldot * ft + d.xndt * ft * ft * 0.5;
  const double earth_turn = t * kRptim;  // Greenwich angle change since epoch
  // The resonant longitude is M + 2 node - 2 theta (12 hours) or M + node + perigee - theta (24 hours).
  if (s.resonance == Resonance::OneDay)
    mm = r.mo + dl + (r.nodeo - nodem) + (r.argpo - argpm) + earth_turn;
  else
    mm = r.mo + dl + 2.0 * (r.nodeo - nodem) + 2.0 * earth_turn;
  return kOk;
}

// Adds the Sun's, then the Moon's, periodic perturbations at t minutes from epoch to the elements
// passed in. Each body's phase zm advances linearly, and zf adds the 2·k·sin zm correction. f2, f3
// and sin zf then weight the coefficients from periodic_coefficients.
void add_periodics(const LunarSolarPeriodics& p, double t, double& ep, double& inclp, double& nodep,
                   double& argpp, double& mp) noexcept {
  double zm = p.zmos + kZns * t;
  double zf = zm + 2.0 * kZes * std::sin(zm);
  double sinzf = std::sin(zf);
  double f2 = 0.5 * sinzf * sinzf - 0.25;
  double f3 = -0.5 * sinzf * std::cos(zf);
  const double ses = p.se2 * f2 + p.se3 * f3;
  const double sis = p.si2 * f2 + p.si3 * f3;
  const double sls = p.sl2 * f2 + p.sl3 * f3 + p.sl4 * sinzf;
  const double sghs = p.sgh2 * f2 + p.sgh3 * f3 + p.sgh4 * sinzf;
  const double shs = p.sh2 * f2 + p.sh3 * f3;

  zm = p.zmol + kZnl * t;
  zf = zm + 2.0 * kZel * std::sin(zm);
  sinzf = std::sin(zf);
  f2 = 0.5 * sinzf * sinzf - 0.25;
  f3 = -0.5 * sinzf * std::cos(zf);
  const double sel = p.ee2 * f2 + p.e3 * f3;
  const double sil = p.xi2 * f2 + p.xi3 * f3;
  const double sll = p.xl2 * f2 + p.xl3 * f3 + p.xl4 * sinzf;
  const double sghl = p.xgh2 * f2 + p.xgh3 * f3 + p.xgh4 * sinzf;
  const double shll = p.xh2 * f2 + p.xh3 * f3;

  const double pe = ses + sel;
  const double pinc = sis + sil;
  const double pl = sls + sll;
  double pgh = sghs + sghl;
  double ph = shs + shll;

  // Inclination and eccentricity are updated first, because the branch below and the sin/cos of i
  // use the perturbed inclination.
  inclp = inclp + pinc;
  ep = ep + pe;
  const double sinip = std::sin(inclp);
  const double cosip = std::cos(inclp);

  // From 0.2 rad up, the node and perigee terms are divided by sin i directly; below it, that
  // division would grow without bound as i nears 0.
  if (inclp >= 0.2) {
    ph = ph / sinip;
    pgh = pgh - cosip * ph;
    argpp = argpp + pgh;
    nodep = nodep + ph;
    mp = mp + pl;
    return;
  }

  // Low inclination: Lyddane's form, through the node vector, avoids dividing by sin i.
  const double sinop = std::sin(nodep);
  const double cosop = std::cos(nodep);
  double alfdp = sinip * sinop;
  double betdp = sinip * cosop;
  const double dalf = ph * cosop + pinc * cosip * sinop;
  const double dbet = -ph * sinop + pinc * cosip * cosop;
  alfdp = alfdp + dalf;
  betdp = betdp + dbet;
  // fmod brings the node into (-2π, 2π) before it enters xls and the jump check against the atan2
  // result.
  nodep = std::fmod(nodep, kTwoPi);
  double xls = mp + argpp + cosip * nodep;
  const double dls = pl + pgh - pinc * nodep * sinip;
  xls = xls + dls;
  const double xnoh = nodep;
  nodep = std::atan2(alfdp, betdp);
  // atan2 returns a value in (-π, π], and a jump of more than π is undone by 2π so the node stays
  // continuous. Example: xnoh = 6.2 and atan2 gives -0.08, so nodep becomes -0.08 + 2π ≈ 6.203.
  if (std::fabs(xnoh - nodep) > std::numbers::pi) {
    if (nodep < xnoh)
      nodep = nodep + kTwoPi;
    else
      nodep = nodep - kTwoPi;
  }
  mp = mp + pl;
  // The perigee is recovered from the perturbed longitude xls, which already holds pl, pgh and the
  // node-dependent terms.
  argpp = xls - mp - cosip * nodep;
}

}  // namespace saal::sgp4::deep_space
