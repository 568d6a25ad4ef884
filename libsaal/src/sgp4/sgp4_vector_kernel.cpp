// The near-Earth SGP4 propagation across times, one vector of times per pass, compiled for every
// instruction set Highway knows and chosen at run time. A near-Earth record takes the same
// branches at every time, so lanes only part ways in Kepler's iteration (masked) and in the error
// checks (those lanes go back to the scalar kernel). Trigonometry is Highway's (within 3 ulp of
// libm); the argument of latitude is rotated by its short-period correction instead of going
// through atan2, which Highway's vector maths lacks.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sgp4/sgp4_vector_kernel.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <cmath>
#include <cstddef>

#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_constants.hpp"

HWY_BEFORE_NAMESPACE();
namespace saal::sgp4::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Highway's sine and cosine hold their accuracy within this many radians of zero; chunks whose
// unreduced mean anomaly goes further take the scalar kernel.
constexpr double kVectorTrigRange = 30000.0;

template <class D, class V>
HWY_INLINE V wrap_turn(D d, V x) {
  // fmod(x, 2 pi): the quotient truncated, the remainder in one rounding where there is FMA.
  const V two_pi = hn::Set(d, kTwoPi);
  return hn::NegMulAdd(hn::Trunc(hn::Div(x, two_pi)), two_pi, x);
}

// One vector of times; false when the chunk must go to the scalar kernel whole.
template <class D>
HWY_INLINE bool propagate_chunk(D d, const Record& r, const double* t_in, double* px, double* py, double* pz,
                                double* vx_out, double* vy_out, double* vz_out, double* fails) {
  using V = hn::Vec<D>;
  const V one = hn::Set(d, 1.0);
  const V t = hn::LoadU(d, t_in);

  // Secular gravity and atmospheric drag.
  const V xmdf = hn::Add(hn::Set(d, r.mo), hn::Mul(hn::Set(d, r.mdot), t));
  const V argpdf = hn::Add(hn::Set(d, r.argpo), hn::Mul(hn::Set(d, r.argpdot), t));
  const V nodedf = hn::Add(hn::Set(d, r.nodeo), hn::Mul(hn::Set(d, r.nodedot), t));
  V argpm = argpdf;
  V mm = xmdf;
  const V t2 = hn::Mul(t, t);
  V nodem = hn::Add(nodedf, hn::Mul(hn::Set(d, r.nodecf), t2));
  V tempa = hn::Sub(one, hn::Mul(hn::Set(d, r.cc1), t));
  V tempe = hn::Mul(hn::Set(d, r.bstar * r.cc4), t);
  V templ = hn::Mul(hn::Set(d, r.t2cof), t2);
  if (!hn::AllTrue(d, hn::Lt(hn::Abs(xmdf), hn::Set(d, kVectorTrigRange)))) return false;
  if (!r.simplified_drag) {
    const V delomg = hn::Mul(hn::Set(d, r.omgcof), t);
    const V delmtemp = hn::Add(one, hn::Mul(hn::Set(d, r.eta), hn::Cos(d, xmdf)));
    const V delm = hn::Mul(hn::Set(d, r.xmcof),
                           hn::Sub(hn::Mul(hn::Mul(delmtemp, delmtemp), delmtemp), hn::Set(d, r.delmo)));
    const V temp = hn::Add(delomg, delm);
    mm = hn::Add(xmdf, temp);
    argpm = hn::Sub(argpdf, temp);
    const V t3 = hn::Mul(t2, t);
    const V t4 = hn::Mul(t3, t);
    tempa = hn::Sub(hn::Sub(hn::Sub(tempa, hn::Mul(hn::Set(d, r.d2), t2)), hn::Mul(hn::Set(d, r.d3), t3)),
                    hn::Mul(hn::Set(d, r.d4), t4));
    if (!hn::AllTrue(d, hn::Lt(hn::Abs(mm), hn::Set(d, kVectorTrigRange)))) return false;
    tempe = hn::Add(tempe, hn::Mul(hn::Set(d, r.bstar * r.cc5), hn::Sub(hn::Sin(d, mm), hn::Set(d, r.sinmao))));
    templ = hn::Add(hn::Add(templ, hn::Mul(hn::Set(d, r.t3cof), t3)),
                    hn::Mul(t4, hn::Add(hn::Set(d, r.t4cof), hn::Mul(t, hn::Set(d, r.t5cof)))));
  }

  // The mean motion is the epoch's for near-Earth orbits, so its power is taken once.
  const V am = hn::Mul(hn::Mul(hn::Set(d, std::pow(kXke / r.no, kTwoThirds)), tempa), tempa);
  const V nm = hn::Div(hn::Set(d, kXke), hn::Mul(am, hn::Sqrt(am)));
  V em = hn::Sub(hn::Set(d, r.ecco), tempe);
  auto bad = hn::Not(hn::And(hn::Lt(em, one), hn::Ge(em, hn::Set(d, -0.001))));
  em = hn::Max(em, hn::Set(d, 1.0e-6));
  mm = hn::Add(mm, hn::Mul(hn::Set(d, r.no), templ));
  V xlm = hn::Add(hn::Add(mm, argpm), nodem);
  nodem = wrap_turn(d, nodem);
  argpm = wrap_turn(d, argpm);
  xlm = wrap_turn(d, xlm);
  mm = wrap_turn(d, hn::Sub(hn::Sub(xlm, argpm), nodem));

  // Long-period periodics (J3); inclination and its functions are the epoch's.
  const V ep = em;
  const V axnl = hn::Mul(ep, hn::Cos(d, argpm));
  V temp = hn::Div(one, hn::Mul(am, hn::Sub(one, hn::Mul(ep, ep))));
  const V aynl = hn::Add(hn::Mul(ep, hn::Sin(d, argpm)), hn::Mul(temp, hn::Set(d, r.aycof)));
  const V xl = hn::Add(hn::Add(hn::Add(mm, argpm), nodem), hn::Mul(hn::Mul(temp, hn::Set(d, r.xlcof)), axnl));
  const V u = wrap_turn(d, hn::Sub(xl, nodem));

  // Kepler's equation, each lane iterating until its own step is small.
  const V cap = hn::Set(d, 0.95);
  const V tolerance = hn::Set(d, 1.0e-12);
  V eo1 = u;
  auto active = hn::Lt(hn::Zero(d), one);
  for (int k = 0; k < 40 && !hn::AllFalse(d, active); ++k) {
    const V s = hn::Sin(d, eo1);
    const V c = hn::Cos(d, eo1);
    V step = hn::Sub(hn::Sub(one, hn::Mul(c, axnl)), hn::Mul(s, aynl));
    step = hn::Div(hn::Sub(hn::Add(hn::Sub(u, hn::Mul(aynl, c)), hn::Mul(axnl, s)), eo1), step);
    step = hn::Min(hn::Max(step, hn::Neg(cap)), cap);
    eo1 = hn::IfThenElse(active, hn::Add(eo1, step), eo1);
    active = hn::And(active, hn::Ge(hn::Abs(step), tolerance));
  }
  const V sineo1 = hn::Sin(d, eo1);
  const V coseo1 = hn::Cos(d, eo1);

  // Short-period preliminaries.
  const V ecose = hn::Add(hn::Mul(axnl, coseo1), hn::Mul(aynl, sineo1));
  const V esine = hn::Sub(hn::Mul(axnl, sineo1), hn::Mul(aynl, coseo1));
  const V el2 = hn::Add(hn::Mul(axnl, axnl), hn::Mul(aynl, aynl));
  const V pl = hn::Mul(am, hn::Sub(one, el2));
  bad = hn::Or(bad, hn::Not(hn::Ge(pl, hn::Zero(d))));
  const V safe_pl = hn::IfThenElse(bad, one, pl);
  const V rl = hn::Mul(am, hn::Sub(one, ecose));
  const V rdotl = hn::Div(hn::Mul(hn::Sqrt(am), esine), rl);
  const V rvdotl = hn::Div(hn::Sqrt(safe_pl), rl);
  const V betal = hn::Sqrt(hn::Max(hn::Sub(one, el2), hn::Zero(d)));
  temp = hn::Div(esine, hn::Add(one, betal));
  const V am_over_rl = hn::Div(am, rl);
  const V sinu = hn::Mul(am_over_rl, hn::Sub(hn::Sub(sineo1, aynl), hn::Mul(axnl, temp)));
  const V cosu = hn::Mul(am_over_rl, hn::Add(hn::Sub(coseo1, axnl), hn::Mul(aynl, temp)));
  const V sin2u = hn::Mul(hn::Add(cosu, cosu), sinu);
  const V cos2u = hn::Sub(one, hn::Mul(hn::Set(d, 2.0), hn::Mul(sinu, sinu)));
  temp = hn::Div(one, safe_pl);
  const V temp1 = hn::Mul(hn::Set(d, 0.5 * kJ2), temp);
  const V temp2 = hn::Mul(temp1, temp);

  // Short-period periodics (J2).
  const V mrt = hn::Add(
      hn::Mul(rl, hn::Sub(one, hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 1.5), temp2), betal), hn::Set(d, r.con41)))),
      hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.5), temp1), hn::Set(d, r.x1mth2)), cos2u));
  const V dsu = hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.25), temp2), hn::Set(d, r.x7thm1)), sin2u);
  const double cosio = std::cos(r.inclo);
  const double sinio = std::sin(r.inclo);
  const V xnode = hn::Add(nodem, hn::Mul(hn::Mul(hn::Set(d, 1.5 * cosio), temp2), sin2u));
  const V xinc = hn::Add(hn::Set(d, r.inclo), hn::Mul(hn::Mul(hn::Set(d, 1.5 * cosio * sinio), temp2), cos2u));
  const V nm_temp1 = hn::Div(hn::Mul(nm, temp1), hn::Set(d, kXke));
  const V mvt = hn::Sub(rdotl, hn::Mul(hn::Mul(nm_temp1, hn::Set(d, r.x1mth2)), sin2u));
  const V rvdot = hn::Add(rvdotl, hn::Mul(nm_temp1, hn::Add(hn::Mul(hn::Set(d, r.x1mth2), cos2u),
                                                             hn::Set(d, 1.5 * r.con41))));

  // Orientation: the argument of latitude is atan2(sinu, cosu) less dsu, taken as a rotation.
  const V inv_norm = hn::Div(one, hn::Sqrt(hn::Add(hn::Mul(sinu, sinu), hn::Mul(cosu, cosu))));
  const V s0 = hn::Mul(sinu, inv_norm);
  const V c0 = hn::Mul(cosu, inv_norm);
  const V sd = hn::Sin(d, dsu);
  const V cd = hn::Cos(d, dsu);
  const V sinsu = hn::Sub(hn::Mul(s0, cd), hn::Mul(c0, sd));
  const V cossu = hn::Add(hn::Mul(c0, cd), hn::Mul(s0, sd));
  const V snod = hn::Sin(d, xnode);
  const V cnod = hn::Cos(d, xnode);
  const V sini = hn::Sin(d, xinc);
  const V cosi = hn::Cos(d, xinc);
  const V xmx = hn::Neg(hn::Mul(snod, cosi));
  const V xmy = hn::Mul(cnod, cosi);
  const V ux = hn::Add(hn::Mul(xmx, sinsu), hn::Mul(cnod, cossu));
  const V uy = hn::Add(hn::Mul(xmy, sinsu), hn::Mul(snod, cossu));
  const V uz = hn::Mul(sini, sinsu);
  const V vx = hn::Sub(hn::Mul(xmx, cossu), hn::Mul(cnod, sinsu));
  const V vy = hn::Sub(hn::Mul(xmy, cossu), hn::Mul(snod, sinsu));
  const V vz = hn::Mul(sini, cossu);

  const V km = hn::Set(d, kRadiusKm);
  const V kms = hn::Set(d, kKmPerSecPerErPerMin);
  const V x = hn::Mul(hn::Mul(mrt, ux), km);
  const V y = hn::Mul(hn::Mul(mrt, uy), km);
  const V z = hn::Mul(hn::Mul(mrt, uz), km);
  const V xd = hn::Mul(hn::Add(hn::Mul(mvt, ux), hn::Mul(rvdot, vx)), kms);
  const V yd = hn::Mul(hn::Add(hn::Mul(mvt, uy), hn::Mul(rvdot, vy)), kms);
  const V zd = hn::Mul(hn::Add(hn::Mul(mvt, uz), hn::Mul(rvdot, vz)), kms);
  bad = hn::Or(bad, hn::Not(hn::Ge(mrt, one)));
  const V sum = hn::Add(hn::Add(hn::Add(x, y), hn::Add(z, xd)), hn::Add(yd, zd));
  bad = hn::Or(bad, hn::Not(hn::IsFinite(sum)));

  hn::StoreU(x, d, px);
  hn::StoreU(y, d, py);
  hn::StoreU(z, d, pz);
  hn::StoreU(xd, d, vx_out);
  hn::StoreU(yd, d, vy_out);
  hn::StoreU(zd, d, vz_out);
  hn::StoreU(hn::IfThenElseZero(bad, one), d, fails);
  return true;
}

void PropagateNearEarthTimes(const Record& r, const double* tsince, std::size_t n, TimeState* out) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);
  double t[kMaxLanes], x[kMaxLanes], y[kMaxLanes], z[kMaxLanes], xd[kMaxLanes], yd[kMaxLanes], zd[kMaxLanes],
      fails[kMaxLanes];
  // A mean motion that is not positive fails every time, as the scalar kernel reports it.
  if (!(r.no > 0.0) || lanes > kMaxLanes) {
    propagate_times_scalar(r, tsince, n, out);
    return;
  }
  for (std::size_t start = 0; start < n; start += lanes) {
    const std::size_t count = n - start < lanes ? n - start : lanes;
    // A short last chunk repeats its last time in the spare lanes.
    for (std::size_t k = 0; k < lanes; ++k) t[k] = tsince[start + (k < count ? k : count - 1)];
    if (!propagate_chunk(d, r, t, x, y, z, xd, yd, zd, fails)) {
      propagate_times_scalar(r, tsince + start, count, out + start);
      continue;
    }
    for (std::size_t k = 0; k < count; ++k) {
      TimeState& s = out[start + k];
      if (fails[k] != 0.0) {
        propagate_times_scalar(r, &t[k], 1, &s);
        continue;
      }
      s.error = kOk;
      s.position[0] = x[k];
      s.position[1] = y[k];
      s.position[2] = z[k];
      s.velocity[0] = xd[k];
      s.velocity[1] = yd[k];
      s.velocity[2] = zd[k];
    }
  }
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace saal::sgp4::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace saal::sgp4 {

HWY_EXPORT(PropagateNearEarthTimes);
HWY_EXPORT(TargetName);

void propagate_near_earth_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept {
  HWY_DYNAMIC_DISPATCH(PropagateNearEarthTimes)(record, tsince, n, out);
}

const char* vector_target_name() noexcept { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace saal::sgp4
#endif
