// The SGP4 propagation across times, one vector of times per pass, compiled for every
// instruction set Highway knows and chosen at run time. A record takes the same branches at
// every time, so lanes only part ways in Kepler's iteration (masked), the low-inclination form of
// the lunar-solar periodics (both computed where lanes differ) and the error checks (those lanes
// go back to the scalar kernel). Deep-space secular elements, with their resonance walk, are
// taken lane by lane first. Trigonometry is Highway's (within 3 ulp of
// libm); the argument of latitude is rotated by its short-period correction instead of going
// through atan2, which Highway's vector maths lacks.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sgp4/sgp4_vector_kernel.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>

#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"
#include "sgp4/sgp4_batch.hpp"
#include "sgp4/sgp4_constants.hpp"

HWY_BEFORE_NAMESPACE();
namespace saal::sgp4::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Highway's sine and cosine hold their accuracy within this many radians of zero. Further out
// (a low orbit's unreduced mean anomaly passes it some 300 days from epoch) the argument is first
// taken back by its nearest whole number of turns, 2 pi in three parts of which the first two hold
// 24 bits each: their products with the turn count are exact, so the remainder is as close as
// libm's own reduction comes. Chunks beyond kReducibleRange (where wrap_turn stays exact) take the
// scalar kernel.
constexpr double kVectorTrigRange = 30000.0;
constexpr double kTurnHigh = 6.2831854820251465;
constexpr double kTurnMiddle = -1.7484555314695172e-07;
constexpr double kTurnLow = -6.8604979977715316e-15;
constexpr double kReducibleRange = 1.0e8;

template <class D, class V>
HWY_INLINE V wrap_turn(D d, V x) {
  // fmod(x, 2 pi): the quotient truncated, the remainder exact as fmod's is, with or without FMA:
  // 2 pi (the double) as its first 24 bits and the rest, both exact products with quotients up to
  // 2^24, the first subtraction exact as well.
  const V quotient = hn::Trunc(hn::Div(x, hn::Set(d, kTwoPi)));
  const V rest = hn::Sub(x, hn::Mul(quotient, hn::Set(d, kTurnHigh)));
  return hn::Sub(rest, hn::Mul(quotient, hn::Set(d, kTwoPi - kTurnHigh)));
}

// The argument Highway's sine and cosine take for x: x itself within kVectorTrigRange, else x
// less its nearest whole number of turns.
template <class D, class V>
HWY_INLINE V trig_argument(D d, V x) {
  const V turns = hn::Round(hn::Div(x, hn::Set(d, kTwoPi)));
  V rest = hn::Sub(x, hn::Mul(turns, hn::Set(d, kTurnHigh)));
  rest = hn::Sub(rest, hn::Mul(turns, hn::Set(d, kTurnMiddle)));
  rest = hn::Sub(rest, hn::Mul(turns, hn::Set(d, kTurnLow)));
  return hn::IfThenElse(hn::Lt(hn::Abs(x), hn::Set(d, kVectorTrigRange)), x, rest);
}

// atan2 from Highway's arc tangent of a ratio at most one, turned into the right octant.
template <class D, class V>
HWY_INLINE V atan2_of(D d, V y, V x) {
  const V ax = hn::Abs(x);
  const V ay = hn::Abs(y);
  const V big = hn::Max(ax, ay);
  const V small = hn::Min(ax, ay);
  const V ratio = hn::IfThenElse(hn::Eq(big, hn::Zero(d)), hn::Zero(d), hn::Div(small, big));
  V a = hn::Atan(d, ratio);
  a = hn::IfThenElse(hn::Gt(ay, ax), hn::Sub(hn::Set(d, 0.5 * std::numbers::pi), a), a);
  a = hn::IfThenElse(hn::Lt(x, hn::Zero(d)), hn::Sub(hn::Set(d, std::numbers::pi), a), a);
  return hn::IfThenElse(hn::Lt(y, hn::Zero(d)), hn::Neg(a), a);
}

// The mean elements of one vector of times after the secular updates (see SecularElements).
template <class V>
struct LaneSecular {
  V em, inclm, argpm, nodem, mm, nm, tempa, tempe, templ;
  V am_factor;  // (xke / nm)^(2/3)
};

// Where one vector of results goes.
struct LaneOutputs {
  double *x, *y, *z, *xd, *yd, *zd, *fails;
};

constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

// Where a chunk reads the record's constants: one record in every lane (a run of times), or one
// record per lane (many sets, each at its own time). Both hand the kernel the same doubles, so a
// set's state does not depend on which of the two computed it beyond the lanes' own arithmetic.
struct OneRecord {
  const Record& record;
  bool simplified_drag() const { return record.simplified_drag; }
  template <class D, class F>
  HWY_INLINE hn::Vec<D> get(D d, F field) const {
    return hn::Set(d, std::invoke(field, record));
  }
  template <class D>
  HWY_INLINE hn::Vec<D> periodic(D d, double LunarSolarPeriodics::*field) const {
    return hn::Set(d, record.deep_terms->periodics.*field);
  }
};

// The records of one chunk, one per lane (spare lanes repeat the last); the callers group sets so
// that every lane takes the same drag branch.
struct LaneRecords {
  const Record* const* lanes;
  bool simplified_drag() const { return lanes[0]->simplified_drag; }
  template <class D, class F>
  HWY_INLINE hn::Vec<D> get(D d, F field) const {
    HWY_ALIGN double values[kMaxLanes];
    for (std::size_t k = 0; k < hn::Lanes(d); ++k) values[k] = std::invoke(field, *lanes[k]);
    return hn::Load(d, values);
  }
  template <class D>
  HWY_INLINE hn::Vec<D> periodic(D d, double LunarSolarPeriodics::*field) const {
    HWY_ALIGN double values[kMaxLanes];
    for (std::size_t k = 0; k < hn::Lanes(d); ++k) values[k] = lanes[k]->deep_terms->periodics.*field;
    return hn::Load(d, values);
  }
};

// Near-Earth secular updates in the vector; false when the chunk must go to the scalar kernel.
template <class D, class Source, class V = hn::Vec<D>>
HWY_INLINE bool near_earth_secular(D d, const Source& r, V t, LaneSecular<V>& e) {
  const V one = hn::Set(d, 1.0);
  const V xmdf = hn::Add(r.get(d, &Record::mo), hn::Mul(r.get(d, &Record::mdot), t));
  const V argpdf = hn::Add(r.get(d, &Record::argpo), hn::Mul(r.get(d, &Record::argpdot), t));
  const V nodedf = hn::Add(r.get(d, &Record::nodeo), hn::Mul(r.get(d, &Record::nodedot), t));
  e.argpm = argpdf;
  e.mm = xmdf;
  const V t2 = hn::Mul(t, t);
  e.nodem = hn::Add(nodedf, hn::Mul(r.get(d, &Record::nodecf), t2));
  e.tempa = hn::Sub(one, hn::Mul(r.get(d, &Record::cc1), t));
  e.tempe = hn::Mul(r.get(d, [](const Record& x) { return x.bstar * x.cc4; }), t);
  e.templ = hn::Mul(r.get(d, &Record::t2cof), t2);
  if (!hn::AllTrue(d, hn::Lt(hn::Abs(xmdf), hn::Set(d, kReducibleRange)))) return false;
  if (!r.simplified_drag()) {
    const V delomg = hn::Mul(r.get(d, &Record::omgcof), t);
    const V delmtemp = hn::Add(one, hn::Mul(r.get(d, &Record::eta), hn::Cos(d, trig_argument(d, xmdf))));
    const V delm = hn::Mul(r.get(d, &Record::xmcof),
                           hn::Sub(hn::Mul(hn::Mul(delmtemp, delmtemp), delmtemp), r.get(d, &Record::delmo)));
    const V temp = hn::Add(delomg, delm);
    e.mm = hn::Add(xmdf, temp);
    e.argpm = hn::Sub(argpdf, temp);
    const V t3 = hn::Mul(t2, t);
    const V t4 = hn::Mul(t3, t);
    e.tempa = hn::Sub(hn::Sub(hn::Sub(e.tempa, hn::Mul(r.get(d, &Record::d2), t2)), hn::Mul(r.get(d, &Record::d3), t3)),
                      hn::Mul(r.get(d, &Record::d4), t4));
    if (!hn::AllTrue(d, hn::Lt(hn::Abs(e.mm), hn::Set(d, kReducibleRange)))) return false;
    e.tempe = hn::Add(e.tempe, hn::Mul(r.get(d, [](const Record& x) { return x.bstar * x.cc5; }),
                                       hn::Sub(hn::Sin(d, trig_argument(d, e.mm)), r.get(d, &Record::sinmao))));
    e.templ = hn::Add(hn::Add(e.templ, hn::Mul(r.get(d, &Record::t3cof), t3)),
                      hn::Mul(t4, hn::Add(r.get(d, &Record::t4cof), hn::Mul(t, r.get(d, &Record::t5cof)))));
  }
  e.nm = r.get(d, &Record::no);
  e.am_factor = r.get(d, &Record::am_factor);
  e.em = r.get(d, &Record::ecco);
  e.inclm = r.get(d, &Record::inclo);
  return true;
}

// The rest of the model for one vector of times, from the secular elements to the state; lanes
// whose checks fail are marked in `fails`. kDeepSpace adds the lunar-solar periodics, after
// which inclination and its functions differ from lane to lane.
template <bool kDeepSpace, class D, class Source, class V = hn::Vec<D>>
HWY_INLINE bool finish_chunk(D d, const Source& r, V t, LaneSecular<V> e, const LaneOutputs& o) {
  const V one = hn::Set(d, 1.0);
  const V zero = hn::Zero(d);
  const V two_pi = hn::Set(d, kTwoPi);
  const V pi = hn::Set(d, std::numbers::pi);

  auto bad = hn::Not(hn::Gt(e.nm, zero));
  const V am = hn::Mul(hn::Mul(e.am_factor, e.tempa), e.tempa);
  const V nm = hn::Div(hn::Set(d, kXke), hn::Mul(am, hn::Sqrt(am)));
  V em = hn::Sub(e.em, e.tempe);
  bad = hn::Or(bad, hn::Not(hn::And(hn::Lt(em, one), hn::Ge(em, hn::Set(d, -0.001)))));
  em = hn::Max(em, hn::Set(d, 1.0e-6));
  V mm = hn::Add(e.mm, hn::Mul(r.get(d, &Record::no), e.templ));
  V xlm = hn::Add(hn::Add(mm, e.argpm), e.nodem);
  V nodem = wrap_turn(d, e.nodem);
  V argpm = wrap_turn(d, e.argpm);
  xlm = wrap_turn(d, xlm);
  mm = wrap_turn(d, hn::Sub(hn::Sub(xlm, argpm), nodem));

  V ep = em, xincp = e.inclm, argpp = argpm, nodep = nodem, mp = mm;
  V sinip, cosip, aycof, xlcof, con41, x1mth2, x7thm1;
  if constexpr (kDeepSpace) {
    // Lunar-solar periodics.
    using P = LunarSolarPeriodics;
    V zm = hn::Add(r.periodic(d, &P::zmos), hn::Mul(hn::Set(d, deep_space::kZns), t));
    if (!hn::AllTrue(d, hn::Lt(hn::Abs(hn::Add(r.periodic(d, &P::zmol), hn::Mul(hn::Set(d, deep_space::kZnl), t))),
                               hn::Set(d, kVectorTrigRange))))
      return false;
    V zf = hn::Add(zm, hn::Mul(hn::Set(d, 2.0 * deep_space::kZes), hn::Sin(d, zm)));
    V sinzf = hn::Sin(d, zf);
    V f2 = hn::Sub(hn::Mul(hn::Mul(hn::Set(d, 0.5), sinzf), sinzf), hn::Set(d, 0.25));
    V f3 = hn::Mul(hn::Mul(hn::Set(d, -0.5), sinzf), hn::Cos(d, zf));
    auto two = [&](double P::*a, double P::*b) {
      return hn::Add(hn::Mul(r.periodic(d, a), f2), hn::Mul(r.periodic(d, b), f3));
    };
    auto three = [&](double P::*a, double P::*b, double P::*c) {
      return hn::Add(two(a, b), hn::Mul(r.periodic(d, c), sinzf));
    };
    const V ses = two(&P::se2, &P::se3), sis = two(&P::si2, &P::si3), sls = three(&P::sl2, &P::sl3, &P::sl4),
            sghs = three(&P::sgh2, &P::sgh3, &P::sgh4), shs = two(&P::sh2, &P::sh3);
    zm = hn::Add(r.periodic(d, &P::zmol), hn::Mul(hn::Set(d, deep_space::kZnl), t));
    zf = hn::Add(zm, hn::Mul(hn::Set(d, 2.0 * deep_space::kZel), hn::Sin(d, zm)));
    sinzf = hn::Sin(d, zf);
    f2 = hn::Sub(hn::Mul(hn::Mul(hn::Set(d, 0.5), sinzf), sinzf), hn::Set(d, 0.25));
    f3 = hn::Mul(hn::Mul(hn::Set(d, -0.5), sinzf), hn::Cos(d, zf));
    const V sel = two(&P::ee2, &P::e3), sil = two(&P::xi2, &P::xi3), sll = three(&P::xl2, &P::xl3, &P::xl4),
            sghl = three(&P::xgh2, &P::xgh3, &P::xgh4), shll = two(&P::xh2, &P::xh3);
    const V pe = hn::Add(ses, sel);
    const V pinc = hn::Add(sis, sil);
    const V pl = hn::Add(sls, sll);
    const V pgh = hn::Add(sghs, sghl);
    const V ph = hn::Add(shs, shll);
    xincp = hn::Add(xincp, pinc);
    ep = hn::Add(ep, pe);
    const V sin_i = hn::Sin(d, xincp);
    const V cos_i = hn::Cos(d, xincp);
    const auto direct = hn::Ge(xincp, hn::Set(d, 0.2));
    // Inclinations of 0.2 rad and more: the periodics straight onto the elements.
    const V ph_direct = hn::Div(ph, hn::IfThenElse(direct, sin_i, one));
    V argpp_new = hn::Add(argpp, hn::Sub(pgh, hn::Mul(cos_i, ph_direct)));
    V nodep_new = hn::Add(nodep, ph_direct);
    const V mp_before = mp;
    mp = hn::Add(mp, pl);
    if (!hn::AllTrue(d, direct)) {
      // Lower ones: Lyddane's form, through the node vector.
      const V sinop = hn::Sin(d, nodep);
      const V cosop = hn::Cos(d, nodep);
      const V alfdp = hn::Add(hn::Mul(sin_i, sinop), hn::Add(hn::Mul(ph, cosop), hn::Mul(hn::Mul(pinc, cos_i), sinop)));
      const V betdp = hn::Add(hn::Mul(sin_i, cosop), hn::Sub(hn::Mul(hn::Mul(pinc, cos_i), cosop), hn::Mul(ph, sinop)));
      const V node_turn = wrap_turn(d, nodep);
      V xls = hn::Add(hn::Add(mp_before, argpp), hn::Mul(cos_i, node_turn));
      xls = hn::Add(xls, hn::Sub(hn::Add(pl, pgh), hn::Mul(hn::Mul(pinc, node_turn), sin_i)));
      V node_l = atan2_of(d, alfdp, betdp);
      const auto wrapped = hn::Gt(hn::Abs(hn::Sub(node_turn, node_l)), pi);
      node_l = hn::IfThenElse(wrapped, hn::IfThenElse(hn::Lt(node_l, node_turn), hn::Add(node_l, two_pi), hn::Sub(node_l, two_pi)),
                              node_l);
      const V argp_l = hn::Sub(hn::Sub(xls, mp), hn::Mul(cos_i, node_l));
      argpp_new = hn::IfThenElse(direct, argpp_new, argp_l);
      nodep_new = hn::IfThenElse(direct, nodep_new, node_l);
    }
    argpp = argpp_new;
    nodep = nodep_new;
    const auto negative = hn::Lt(xincp, zero);
    xincp = hn::IfThenElse(negative, hn::Neg(xincp), xincp);
    nodep = hn::IfThenElse(negative, hn::Add(nodep, pi), nodep);
    argpp = hn::IfThenElse(negative, hn::Sub(argpp, pi), argpp);
    bad = hn::Or(bad, hn::Not(hn::And(hn::Ge(ep, zero), hn::Le(ep, one))));
    sinip = hn::Sin(d, xincp);
    cosip = hn::Cos(d, xincp);
    aycof = hn::Mul(hn::Set(d, -0.5 * kJ3OverJ2), sinip);
    const V small_divisor = hn::Set(d, 1.5e-12);
    const V one_plus = hn::IfThenElse(hn::Gt(hn::Abs(hn::Add(cosip, one)), small_divisor), hn::Add(one, cosip), small_divisor);
    xlcof = hn::Div(hn::Mul(hn::Mul(hn::Set(d, -0.25 * kJ3OverJ2), sinip), hn::Add(hn::Set(d, 3.0), hn::Mul(hn::Set(d, 5.0), cosip))),
                    one_plus);
    const V cosisq = hn::Mul(cosip, cosip);
    con41 = hn::Sub(hn::Mul(hn::Set(d, 3.0), cosisq), one);
    x1mth2 = hn::Sub(one, cosisq);
    x7thm1 = hn::Sub(hn::Mul(hn::Set(d, 7.0), cosisq), one);
  } else {
    sinip = r.get(d, &Record::sin_inclo);
    cosip = r.get(d, &Record::cos_inclo);
    aycof = r.get(d, &Record::aycof);
    xlcof = r.get(d, &Record::xlcof);
    con41 = r.get(d, &Record::con41);
    x1mth2 = r.get(d, &Record::x1mth2);
    x7thm1 = r.get(d, &Record::x7thm1);
  }

  // Long-period periodics (J3).
  const V axnl = hn::Mul(ep, hn::Cos(d, argpp));
  V temp = hn::Div(one, hn::Mul(am, hn::Sub(one, hn::Mul(ep, ep))));
  const V aynl = hn::Add(hn::Mul(ep, hn::Sin(d, argpp)), hn::Mul(temp, aycof));
  const V xl = hn::Add(hn::Add(hn::Add(mp, argpp), nodep), hn::Mul(hn::Mul(temp, xlcof), axnl));
  const V u = wrap_turn(d, hn::Sub(xl, nodep));

  // Kepler's equation, each lane iterating until its own step is small.
  const V cap = hn::Set(d, 0.95);
  const V tolerance = hn::Set(d, 1.0e-12);
  V eo1 = u;
  auto active = hn::Not(bad);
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
  bad = hn::Or(bad, hn::Not(hn::Ge(pl, zero)));
  const V safe_pl = hn::IfThenElse(bad, one, pl);
  const V rl = hn::Mul(am, hn::Sub(one, ecose));
  const V rdotl = hn::Div(hn::Mul(hn::Sqrt(am), esine), rl);
  const V rvdotl = hn::Div(hn::Sqrt(safe_pl), rl);
  const V betal = hn::Sqrt(hn::Max(hn::Sub(one, el2), zero));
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
  const V mrt = hn::Add(hn::Mul(rl, hn::Sub(one, hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 1.5), temp2), betal), con41))),
                        hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.5), temp1), x1mth2), cos2u));
  const V dsu = hn::Mul(hn::Mul(hn::Mul(hn::Set(d, 0.25), temp2), x7thm1), sin2u);
  const V onehalf_temp2_cosip = hn::Mul(hn::Mul(hn::Set(d, 1.5), temp2), cosip);
  const V xnode = hn::Add(nodep, hn::Mul(onehalf_temp2_cosip, sin2u));
  const V xinc = hn::Add(xincp, hn::Mul(hn::Mul(onehalf_temp2_cosip, sinip), cos2u));
  const V nm_temp1 = hn::Div(hn::Mul(nm, temp1), hn::Set(d, kXke));
  const V mvt = hn::Sub(rdotl, hn::Mul(hn::Mul(nm_temp1, x1mth2), sin2u));
  const V rvdot = hn::Add(rvdotl, hn::Mul(nm_temp1, hn::Add(hn::Mul(x1mth2, cos2u), hn::Mul(hn::Set(d, 1.5), con41))));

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

  hn::StoreU(x, d, o.x);
  hn::StoreU(y, d, o.y);
  hn::StoreU(z, d, o.z);
  hn::StoreU(xd, d, o.xd);
  hn::StoreU(yd, d, o.yd);
  hn::StoreU(zd, d, o.zd);
  hn::StoreU(hn::IfThenElseZero(bad, one), d, o.fails);
  return true;
}

// Per-chunk scratch: times, secular elements of deep-space lanes, and results.
struct Scratch {
  double t[kMaxLanes];
  double em[kMaxLanes], inclm[kMaxLanes], argpm[kMaxLanes], nodem[kMaxLanes], mm[kMaxLanes], nm[kMaxLanes],
      tempa[kMaxLanes], tempe[kMaxLanes], templ[kMaxLanes], am_factor[kMaxLanes];
  double x[kMaxLanes], y[kMaxLanes], z[kMaxLanes], xd[kMaxLanes], yd[kMaxLanes], zd[kMaxLanes], fails[kMaxLanes];
  LaneOutputs outputs() { return {x, y, z, xd, yd, zd, fails}; }
  // The secular elements written lane by lane, as vectors.
  template <class D>
  LaneSecular<hn::Vec<D>> secular(D d) const {
    return {hn::LoadU(d, em),    hn::LoadU(d, inclm), hn::LoadU(d, argpm), hn::LoadU(d, nodem),
            hn::LoadU(d, mm),    hn::LoadU(d, nm),    hn::LoadU(d, tempa), hn::LoadU(d, tempe),
            hn::LoadU(d, templ), hn::LoadU(d, am_factor)};
  }
};

// Results of a chunk into out[index(k)]; failed lanes go through the scalar kernel with their
// record record_of(k), which reports their error codes.
template <class Index, class RecordOf>
void scatter(Scratch& s, std::size_t count, TimeState* out, Index index, RecordOf record_of) {
  for (std::size_t k = 0; k < count; ++k) {
    TimeState& state = out[index(k)];
    if (s.fails[k] != 0.0) {
      propagate_times_scalar(record_of(k), &s.t[k], 1, &state);
      continue;
    }
    state.error = kOk;
    state.position[0] = s.x[k];
    state.position[1] = s.y[k];
    state.position[2] = s.z[k];
    state.velocity[0] = s.xd[k];
    state.velocity[1] = s.yd[k];
    state.velocity[2] = s.zd[k];
  }
}

void PropagateNearEarthTimes(const Record& r, const double* tsince, std::size_t n, TimeState* out) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  Scratch s;
  // A mean motion that is not positive fails every time, as the scalar kernel reports it.
  if (!(r.no > 0.0) || lanes > kMaxLanes || r.deep_space) {
    propagate_times_scalar(r, tsince, n, out);
    return;
  }
  for (std::size_t start = 0; start < n; start += lanes) {
    const std::size_t count = n - start < lanes ? n - start : lanes;
    // A short last chunk repeats its last time in the spare lanes.
    for (std::size_t k = 0; k < lanes; ++k) s.t[k] = tsince[start + (k < count ? k : count - 1)];
    const auto t = hn::LoadU(d, s.t);
    LaneSecular<hn::Vec<decltype(d)>> e;
    const OneRecord source{r};
    if (!near_earth_secular(d, source, t, e) || !finish_chunk<false>(d, source, t, e, s.outputs())) {
      propagate_times_scalar(r, tsince + start, count, out + start);
      continue;
    }
    scatter(s, count, out, [&](std::size_t k) { return start + k; }, [&](std::size_t) -> const Record& { return r; });
  }
}

// Deep-space times in the given order (outwards from epoch for resonant sets): the secular
// elements lane by lane, carrying the resonance walk, then the rest in the vector.
void PropagateDeepSpaceTimes(const Record& r, const double* tsince, const std::size_t* order, std::size_t n,
                             TimeState* out) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  if (lanes > kMaxLanes || !r.deep_space) {
    propagate_times_scalar(r, tsince, n, out);
    return;
  }
  Scratch s;
  deep_space::ResonanceIntegrator ahead = deep_space::resonance_at_epoch(r);
  deep_space::ResonanceIntegrator behind = ahead;
  for (std::size_t start = 0; start < n; start += lanes) {
    const std::size_t count = n - start < lanes ? n - start : lanes;
    bool refused = false;
    for (std::size_t k = 0; k < lanes; ++k) {
      const double t = tsince[order[start + (k < count ? k : count - 1)]];
      s.t[k] = t;
      const SecularElements e = k < count ? secular_elements(r, t, t >= 0.0 ? &ahead : &behind) : SecularElements{};
      if (k < count && e.error != kOk) refused = true;
      s.em[k] = e.em, s.inclm[k] = e.inclm, s.argpm[k] = e.argpm, s.nodem[k] = e.nodem, s.mm[k] = e.mm;
      s.nm[k] = k < count ? e.nm : r.no;
      s.tempa[k] = k < count ? e.tempa : 1.0;
      s.tempe[k] = e.tempe, s.templ[k] = e.templ;
      // libm's power: the semi-major axis of a deep, eccentric orbit amplifies its last ulps.
      s.am_factor[k] = s.nm[k] > 0.0 ? std::pow(kXke / s.nm[k], kTwoThirds) : 1.0;
    }
    const V t = hn::LoadU(d, s.t);
    const LaneSecular<V> e = s.secular(d);
    if (refused || !finish_chunk<true>(d, OneRecord{r}, t, e, s.outputs())) {
      for (std::size_t k = 0; k < count; ++k)
        propagate_times_scalar(r, &tsince[order[start + k]], 1, &out[order[start + k]]);
      continue;
    }
    scatter(s, count, out, [&](std::size_t k) { return order[start + k]; }, [&](std::size_t) -> const Record& { return r; });
  }
}

// One chunk of sets, each at its own time: the sets order[start..start+count) in the lanes, the
// last repeated in the spare ones.
struct SetChunk {
  const Record* lanes[kMaxLanes];
  std::size_t count = 0;
};

SetChunk set_chunk(const Record* const* records, const double* tsince, const std::size_t* order, std::size_t start,
                   std::size_t n, std::size_t lanes, Scratch& s) {
  SetChunk chunk;
  chunk.count = n - start < lanes ? n - start : lanes;
  for (std::size_t k = 0; k < lanes; ++k) {
    const std::size_t i = order[start + (k < chunk.count ? k : chunk.count - 1)];
    chunk.lanes[k] = records[i];
    s.t[k] = tsince[i];
  }
  return chunk;
}

void scalar_sets(const Record* const* records, const double* tsince, const std::size_t* order, std::size_t n,
                 TimeState* out) {
  for (std::size_t k = 0; k < n; ++k) propagate_times_scalar(*records[order[k]], &tsince[order[k]], 1, &out[order[k]]);
}

// Near-Earth sets with a positive mean motion that all take the same drag branch, in the order
// given.
void PropagateNearEarthSets(const Record* const* records, const double* tsince, const std::size_t* order,
                            std::size_t n, TimeState* out) {
  const hn::ScalableTag<double> d;
  const std::size_t lanes = hn::Lanes(d);
  if (lanes > kMaxLanes) return scalar_sets(records, tsince, order, n, out);
  Scratch s;
  for (std::size_t start = 0; start < n; start += lanes) {
    const SetChunk chunk = set_chunk(records, tsince, order, start, n, lanes, s);
    const auto t = hn::LoadU(d, s.t);
    LaneSecular<hn::Vec<decltype(d)>> e;
    const LaneRecords source{chunk.lanes};
    if (!near_earth_secular(d, source, t, e) || !finish_chunk<false>(d, source, t, e, s.outputs())) {
      scalar_sets(records, tsince, order + start, chunk.count, out);
      continue;
    }
    scatter(s, chunk.count, out, [&](std::size_t k) { return order[start + k]; },
            [&](std::size_t k) -> const Record& { return *chunk.lanes[k]; });
  }
}

// Deep-space sets: each set's secular elements walk from its own epoch, as the one-time call's
// do, then the rest goes through the vector.
void PropagateDeepSpaceSets(const Record* const* records, const double* tsince, const std::size_t* order,
                            std::size_t n, TimeState* out) {
  const hn::ScalableTag<double> d;
  using V = hn::Vec<decltype(d)>;
  const std::size_t lanes = hn::Lanes(d);
  if (lanes > kMaxLanes) return scalar_sets(records, tsince, order, n, out);
  Scratch s;
  for (std::size_t start = 0; start < n; start += lanes) {
    const SetChunk chunk = set_chunk(records, tsince, order, start, n, lanes, s);
    bool refused = false;
    for (std::size_t k = 0; k < lanes; ++k) {
      const Record& r = *chunk.lanes[k];
      const SecularElements e = secular_elements(r, s.t[k], nullptr);
      if (e.error != kOk) refused = true;
      s.em[k] = e.em, s.inclm[k] = e.inclm, s.argpm[k] = e.argpm, s.nodem[k] = e.nodem, s.mm[k] = e.mm;
      s.nm[k] = e.nm, s.tempa[k] = e.tempa, s.tempe[k] = e.tempe, s.templ[k] = e.templ;
      s.am_factor[k] = s.nm[k] > 0.0 ? std::pow(kXke / s.nm[k], kTwoThirds) : 1.0;
    }
    const V t = hn::LoadU(d, s.t);
    const LaneSecular<V> e = s.secular(d);
    if (refused || !finish_chunk<true>(d, LaneRecords{chunk.lanes}, t, e, s.outputs())) {
      scalar_sets(records, tsince, order + start, chunk.count, out);
      continue;
    }
    scatter(s, chunk.count, out, [&](std::size_t k) { return order[start + k]; },
            [&](std::size_t k) -> const Record& { return *chunk.lanes[k]; });
  }
}

}  // namespace saal::sgp4::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace saal::sgp4 {

HWY_EXPORT(PropagateNearEarthTimes);
HWY_EXPORT(PropagateDeepSpaceTimes);
HWY_EXPORT(PropagateNearEarthSets);
HWY_EXPORT(PropagateDeepSpaceSets);

void propagate_near_earth_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept {
  HWY_DYNAMIC_DISPATCH(PropagateNearEarthTimes)(record, tsince, n, out);
}

void propagate_deep_space_times(const Record& record, const double* tsince, const std::size_t* order, std::size_t n,
                                TimeState* out) noexcept {
  HWY_DYNAMIC_DISPATCH(PropagateDeepSpaceTimes)(record, tsince, order, n, out);
}

void propagate_near_earth_sets(const Record* const* records, const double* tsince, const std::size_t* order,
                               std::size_t n, TimeState* out) noexcept {
  HWY_DYNAMIC_DISPATCH(PropagateNearEarthSets)(records, tsince, order, n, out);
}

void propagate_deep_space_sets(const Record* const* records, const double* tsince, const std::size_t* order,
                               std::size_t n, TimeState* out) noexcept {
  HWY_DYNAMIC_DISPATCH(PropagateDeepSpaceSets)(records, tsince, order, n, out);
}

}  // namespace saal::sgp4
#endif
