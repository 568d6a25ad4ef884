// Keplerian <-> Cartesian and Keplerian <-> equinoctial conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"

namespace {

using astrotest::angle_diff_deg;
using astrotest::kDeg;
using astrotest::kMu;
using astrotest::last_error;
using astrotest::V3;

// SAAL order: a km, e, i, M, node, perigee (degrees).
struct Orbit {
  const char* name;
  double kep[6];
};

constexpr Orbit kOrbits[] = {
    {"near-circular LEO", {6778.0, 1e-4, 51.6, 30.0, 100.0, 200.0}},
    {"sun-synchronous", {7078.0, 0.0012, 98.2, 359.9, 5.0, 90.0}},
    {"near-equatorial GEO", {42164.0, 2e-4, 1e-4, 120.0, 75.0, 10.0}},
    {"retrograde", {7200.0, 0.01, 145.0, 300.0, 250.0, 80.0}},
    {"Molniya", {26554.0, 0.74, 63.4, 5.0, 300.0, 270.0}},
    {"e = 0.9 near perigee", {30000.0, 0.9, 30.0, 1.0, 40.0, 50.0}},
    {"e = 0.9 near apogee", {30000.0, 0.9, 30.0, 179.0, 40.0, 50.0}},
    {"hyperbolic outbound", {-20000.0, 1.5, 20.0, 30.0, 10.0, 60.0}},
    {"hyperbolic inbound", {-7000.0, 3.0, 120.0, -100.0, 200.0, 300.0}},
    {"hyperbolic near-parabolic", {-1e6, 1.001, 45.0, 0.5, 0.0, 0.0}},
};

struct State {
  V3 r, v;
};

State to_state(const double kep[6]) {
  State s;
  KepToPosVel(kep, s.r.data(), s.v.data());
  return s;
}

TEST(AstroElements, StatesSatisfyTheTwoBodyInvariants) {
  // Independent of how the library solves the problem: energy, angular momentum, the orbit
  // plane's normal and Kepler's equation recovered from r and v.
  for (const Orbit& o : kOrbits) {
    SCOPED_TRACE(o.name);
    // Angles are turned into radians, but a keeps its sign, so one energy formula serves both
    // kinds of orbit: with a < 0 the right side -kMu / (2a) is positive, as a hyperbolic energy
    // must be.
    const double a = o.kep[0], e = o.kep[1], i = o.kep[2] * kDeg, m = o.kep[3] * kDeg;
    const double node = o.kep[4] * kDeg;
    const State s = to_state(o.kep);
    const double r = astrotest::norm(s.r), v2 = astrotest::dot(s.v, s.v);
    // Vis-viva, v^2/2 - mu/r = -mu/(2a), with a tolerance taken relative to mu/|a| so that LEO,
    // GEO and the 1e6 km hyperbola are held to the same relative precision.
    EXPECT_NEAR(v2 / 2.0 - kMu / r, -kMu / (2.0 * a), 1e-13 * kMu / std::fabs(a));
    const V3 h = astrotest::cross(s.r, s.v);
    // For a hyperbola a < 0 and 1 - e^2 < 0, so the product stays positive: a = -20000 and e = 1.5
    // give a(1 - e^2) = 25000.
    const double h_expected = std::sqrt(kMu * a * (1.0 - e * e));
    EXPECT_NEAR(astrotest::norm(h), h_expected, 1e-13 * h_expected);
    // Unit normal of the plane built from i and the node; a dot product of 1 with the normalised h
    // checks both the tilt and the sense of motion, so a retrograde set flipped to prograde would
    // fail here.
    const V3 normal{std::sin(i) * std::sin(node), -std::sin(i) * std::cos(node), std::cos(i)};
    EXPECT_NEAR(astrotest::dot(h, normal) / astrotest::norm(h), 1.0, 1e-14);
    // Perigee direction: the node line turned by the argument of perigee inside the plane.
    const double perigee = o.kep[5] * kDeg;
    const V3 node_dir{std::cos(node), std::sin(node), 0.0};
    // The in-plane direction 90 degrees past the ascending node, in the sense of motion.
    const V3 ahead = astrotest::cross(normal, node_dir);
    const V3 perigee_dir{std::cos(perigee) * node_dir[0] + std::sin(perigee) * ahead[0],
                         std::cos(perigee) * node_dir[1] + std::sin(perigee) * ahead[1],
                         std::cos(perigee) * node_dir[2] + std::sin(perigee) * ahead[2]};
    const double rv = astrotest::dot(s.r, s.v);
    // Eccentricity vector ((v^2 - mu/r) r - (r.v) v) / mu, which points at perigee and whose
    // length is e.
    const V3 ecc_vec = astrotest::scaled(
        1.0 / kMu, astrotest::sub(astrotest::scaled(v2 - kMu / r, s.r), astrotest::scaled(rv, s.v)));
    EXPECT_NEAR(astrotest::norm(ecc_vec), e, 1e-12 * std::max(e, 1.0));
    // Below e = 1e-3 the perigee direction is poorly defined, so only the length of the vector is
    // checked.
    if (e > 1e-3) {
      EXPECT_NEAR(astrotest::dot(ecc_vec, perigee_dir) / astrotest::norm(ecc_vec), 1.0, 1e-12);
    }
    if (e < 1.0) {
      // The two atan2 arguments are e sin E and e cos E, so E is found without dividing by e and
      // still works for the near-circular set; M = E - e sin E is then compared modulo 360.
      const double e_anom = std::atan2(rv / std::sqrt(kMu * a), 1.0 - r / a);
      EXPECT_NEAR(angle_diff_deg((e_anom - e * std::sin(e_anom)) / kDeg, o.kep[3]), 0.0, 1e-9);
    } else {
      // Hyperbolic case: e sinh H = r.v / sqrt(-mu a). Here M = e sinh H - H is compared in
      // radians without wrapping, because the hyperbolic anomaly is not periodic.
      const double h_anom = std::asinh(rv / (e * std::sqrt(-kMu * a)));
      EXPECT_NEAR(e * std::sinh(h_anom) - h_anom, m, 1e-12 * std::max(1.0, std::fabs(m)));
    }
  }
}

TEST(AstroElements, HandCheckedStates) {
  // Circular equatorial orbit a quarter turn from the x axis, and a polar orbit over the pole.
  const double v_circ = std::sqrt(kMu / 7000.0);
  // Circular equatorial orbit with M = 90: the satellite sits on +y and moves along -x at circular
  // speed.
  const double equatorial[6] = {7000.0, 0.0, 0.0, 90.0, 0.0, 0.0};
  const State s1 = to_state(equatorial);
  EXPECT_NEAR(s1.r[0], 0.0, 1e-9);
  EXPECT_NEAR(s1.r[1], 7000.0, 1e-9);
  EXPECT_NEAR(s1.v[0], -v_circ, 1e-12);
  EXPECT_NEAR(s1.v[1], 0.0, 1e-12);
  // Node 90 puts the node line on +y and the plane normal on +x, so 90 degrees past the node is +z
  // and the velocity there is along -y.
  const double polar[6] = {7000.0, 0.0, 90.0, 90.0, 90.0, 0.0};
  const State s2 = to_state(polar);
  EXPECT_NEAR(astrotest::distance(s2.r, {0.0, 0.0, 7000.0}), 0.0, 1e-9);
  EXPECT_NEAR(astrotest::distance(s2.v, {0.0, -v_circ, 0.0}), 0.0, 1e-12);
  // Perigee of an eccentric orbit on the x axis.
  const double perigee[6] = {10000.0, 0.3, 0.0, 0.0, 0.0, 0.0};
  const State s3 = to_state(perigee);
  EXPECT_NEAR(astrotest::distance(s3.r, {7000.0, 0.0, 0.0}), 0.0, 1e-9);
  EXPECT_NEAR(s3.v[1], std::sqrt(kMu * (2.0 / 7000.0 - 1.0 / 10000.0)), 1e-12);
}

TEST(AstroElements, CartesianRoundTripsCloseToRounding) {
  for (const Orbit& o : kOrbits) {
    SCOPED_TRACE(o.name);
    const State s = to_state(o.kep);
    double kep[6];
    PosVelToKep(s.r.data(), s.v.data(), kep);
    // a is compared relative to its own size, and e relative to max(1, e), so the hyperbolic sets
    // are judged on relative error.
    EXPECT_NEAR(kep[0], o.kep[0], 1e-12 * std::fabs(o.kep[0]));
    EXPECT_NEAR(kep[1], o.kep[1], 1e-12 * std::max(1.0, o.kep[1]));
    EXPECT_NEAR(kep[2], o.kep[2], 1e-10);
    // The node and perigee of the near-equatorial and near-circular sets are ill-conditioned;
    // their sums with the anomaly are not.
    EXPECT_NEAR(angle_diff_deg(kep[3] + kep[4] + kep[5], o.kep[3] + o.kep[4] + o.kep[5]), 0.0, 1e-9);
    // Single angles are compared only where both e and i are at least 1e-3; the other sets are
    // covered by the sum above.
    if (o.kep[1] >= 1e-3 && o.kep[2] >= 1e-3) {
      if (o.kep[1] < 1.0) {
        EXPECT_NEAR(angle_diff_deg(kep[3], o.kep[3]), 0.0, 1e-9);
      } else {
        // The hyperbolic M is not wrapped, so it is compared as a plain number with a relative
        // tolerance.
        EXPECT_NEAR(kep[3], o.kep[3], 1e-9 * std::max(1.0, std::fabs(o.kep[3])));
      }
      EXPECT_NEAR(angle_diff_deg(kep[4], o.kep[4]), 0.0, 1e-9);
      EXPECT_NEAR(angle_diff_deg(kep[5], o.kep[5]), 0.0, 1e-9);
    }
    // Range checks: i lies in [0, 180] with a tiny slack, and node, perigee and elliptic M lie in
    // [0, 360). The hyperbolic M is skipped because it may be negative, as in the inbound set at
    // -100.
    for (int k = 2; k < 6; ++k) {
      if (k == 3 && o.kep[1] > 1.0) continue;
      EXPECT_TRUE(kep[k] >= 0.0 && kep[k] < (k == 2 ? 180.0 + 1e-12 : 360.0)) << k << " " << kep[k];
    }
    // Converting back must rebuild the state to 1e-12 relative, even where the single angles are
    // ill-conditioned.
    const State back = to_state(kep);
    EXPECT_LE(astrotest::distance(back.r, s.r), 1e-12 * astrotest::norm(s.r));
    EXPECT_LE(astrotest::distance(back.v, s.v), 1e-12 * astrotest::norm(s.v));
  }
}

TEST(AstroElements, UndefinedAnglesAreZeroAndTheRestTakesThemUp) {
  struct Case {
    double kep[6];
    double expected[6];
  };
  // Expected results: circular gives 45 + 20 = 65 in M; equatorial gives node 40 + perigee 30 = 70
  // in the perigee; circular equatorial gives 60 + 40 + 30 = 130; retrograde equatorial gives 30 -
  // 40 = -10, which wraps to 350.
  const Case cases[] = {
      // circular: perigee 0, the anomaly from the node
      {{7000.0, 0.0, 40.0, 45.0, 10.0, 20.0}, {7000.0, 0.0, 40.0, 65.0, 10.0, 0.0}},
      // equatorial: node 0, the perigee from the x axis
      {{8000.0, 0.1, 0.0, 60.0, 40.0, 30.0}, {8000.0, 0.1, 0.0, 60.0, 0.0, 70.0}},
      // circular equatorial: only the true longitude remains, in the anomaly
      {{8000.0, 0.0, 0.0, 60.0, 40.0, 30.0}, {8000.0, 0.0, 0.0, 130.0, 0.0, 0.0}},
      // retrograde equatorial: the perigee measured the other way round
      {{8000.0, 0.1, 180.0, 60.0, 40.0, 30.0}, {8000.0, 0.1, 180.0, 60.0, 0.0, 350.0}},
  };
  for (const Case& c : cases) {
    const State s = to_state(c.kep);
    double kep[6];
    PosVelToKep(s.r.data(), s.v.data(), kep);
    EXPECT_NEAR(kep[0], c.expected[0], 1e-9);
    EXPECT_NEAR(kep[1], c.expected[1], 1e-14);
    EXPECT_NEAR(kep[2], c.expected[2], 1e-9);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(angle_diff_deg(kep[k], c.expected[k]), 0.0, 1e-9) << k;
    // Exact comparisons: the undefined angle must be exactly 0, and a defined one must not come
    // out as 0.
    EXPECT_EQ(c.expected[4] == 0.0, kep[4] == 0.0);
    EXPECT_EQ(c.expected[5] == 0.0, kep[5] == 0.0);
  }
}

TEST(AstroElements, NoOrbitGivesNaNAndText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double bad[][6] = {
      {7000.0, 1.0, 10.0, 0.0, 0.0, 0.0},    // parabolic
      {7000.0, -0.1, 10.0, 0.0, 0.0, 0.0},   // negative eccentricity
      {-7000.0, 0.5, 10.0, 0.0, 0.0, 0.0},   // negative a, bound eccentricity
      {7000.0, 1.5, 10.0, 0.0, 0.0, 0.0},    // hyperbolic e, positive a
      {0.0, 0.1, 10.0, 0.0, 0.0, 0.0},
      {7000.0, 0.1, nan, 0.0, 0.0, 0.0},
      {7000.0, 0.1, 10.0, inf, 0.0, 0.0},
  };
  for (const auto& kep : bad) {
    // Outputs start finite so that all_nan shows the function overwrote every component.
    double r[3] = {1, 2, 3}, v[3] = {4, 5, 6};
    astrotest::mark_last_error();
    KepToPosVel(kep, r, v);
    EXPECT_TRUE(astrotest::all_nan(r, 3) && astrotest::all_nan(v, 3));
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(last_error().rfind("KepToPosVel: ", 0), 0u) << last_error();
  }
  KepToPosVel(bad[0], std::array<double, 3>{}.data(), std::array<double, 3>{}.data());
  EXPECT_EQ(last_error(),
            "KepToPosVel: no orbit with semi-major axis 7000 and eccentricity 1 (elliptic needs a > 0 and 0 <= e < 1, "
            "hyperbolic a < 0 and e > 1)");

  struct PvCase {
    V3 r, v;
    const char* text;
  };
  // Escape speed at right angles to r gives zero energy, so the orbit is parabolic and only the
  // message prefix is checked.
  const double v_escape = std::sqrt(2.0 * kMu / 7000.0);
  const PvCase pv_cases[] = {
      {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, "PosVelToKep: position is zero"},
      {{7000.0, 0.0, 0.0}, {3.0, 0.0, 0.0}, "PosVelToKep: position and velocity are parallel (no orbital plane)"},
      {{7000.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, "PosVelToKep: position and velocity are parallel (no orbital plane)"},
      {{7000.0, 0.0, 0.0}, {0.0, v_escape, 0.0}, nullptr},
      {{7000.0, nan, 0.0}, {0.0, 7.0, 0.0}, "PosVelToKep: position or velocity is not finite"},
      {{7000.0, 0.0, 0.0}, {0.0, -inf, 0.0}, "PosVelToKep: position or velocity is not finite"},
  };
  for (const PvCase& c : pv_cases) {
    double kep[6] = {1, 2, 3, 4, 5, 6};
    PosVelToKep(c.r.data(), c.v.data(), kep);
    EXPECT_TRUE(astrotest::all_nan(kep, 6));
    if (c.text) {
      EXPECT_EQ(last_error(), c.text);
    } else {
      EXPECT_EQ(last_error().rfind("PosVelToKep: the orbit is parabolic", 0), 0u) << last_error();
    }
  }
}

TEST(AstroElements, ExtremeMeanAnomaliesConverge) {
  // Huge angles reduce by whole turns; a far hyperbolic anomaly still solves within the
  // iteration bound.
  const double big_m[6] = {7000.0, 0.2, 10.0, 3.6e9 + 45.0, 0.0, 0.0};
  const double small_m[6] = {7000.0, 0.2, 10.0, 45.0, 0.0, 0.0};
  const State s_big = to_state(big_m), s_small = to_state(small_m);
  EXPECT_LE(astrotest::distance(s_big.r, s_small.r), 1e-6);
  // Far hyperbolic anomalies of both signs, and a near-parabolic e = 1 + 1e-9 with a tiny M.
  for (const auto& far : {std::array<double, 6>{-7000.0, 1.05, 10.0, 1e4, 0.0, 0.0},
                          std::array<double, 6>{-7000.0, 1.0 + 1e-9, 10.0, -1e4, 0.0, 0.0},
                          std::array<double, 6>{-7000.0, 1.0 + 1e-9, 10.0, 1e-3, 0.0, 0.0}}) {
    const State s_far = to_state(far.data());
    // ASSERT stops here, since inverting a NaN state would only repeat the failure.
    ASSERT_TRUE(std::isfinite(s_far.r[0]) && std::isfinite(s_far.v[0])) << last_error();
    double kep[6];
    PosVelToKep(s_far.r.data(), s_far.v.data(), kep);
    EXPECT_NEAR(kep[3], far[3], 1e-8 * std::fabs(far[3]));
    const State back = to_state(kep);
    EXPECT_LE(astrotest::distance(back.r, s_far.r), 1e-9 * astrotest::norm(s_far.r));
  }
}

// Keplerian -> equinoctial -> Keplerian, and the other way round.
TEST(AstroElements, EquinoctialRoundTrips) {
  for (const Orbit& o : kOrbits) {
    // a <= 0 has no mean motion, so the hyperbolic sets are skipped.
    if (o.kep[0] <= 0.0) continue;  // the equinoctial set carries a mean motion
    SCOPED_TRACE(o.name);
    double eqnx[6], kep[6];
    KepToEqnx(o.kep, eqnx);
    EqnxToKep(eqnx, kep);
    EXPECT_NEAR(kep[0], o.kep[0], 1e-14 * o.kep[0]);
    EXPECT_NEAR(kep[1], o.kep[1], 1e-14 * std::max(o.kep[1], 1e-2));
    EXPECT_NEAR(kep[2], o.kep[2], 1e-12);
    if (o.kep[1] > 1e-3 && o.kep[2] > 1e-3) {
      for (int k = 3; k < 6; ++k) EXPECT_NEAR(angle_diff_deg(kep[k], o.kep[k]), 0.0, 1e-11) << k;
    }
    EXPECT_NEAR(angle_diff_deg(kep[3] + kep[4] + kep[5], o.kep[3] + o.kep[4] + o.kep[5]), 0.0, 1e-11);
    double eqnx2[6];
    KepToEqnx(kep, eqnx2);
    // The first four equinoctial elements are compared in absolute terms, the longitude modulo
    // 360, and the mean motion relative to itself.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(eqnx2[k], eqnx[k], 1e-15) << k;
    EXPECT_NEAR(angle_diff_deg(eqnx2[4], eqnx[4]), 0.0, 1e-11);
    EXPECT_NEAR(eqnx2[5], eqnx[5], 1e-14 * eqnx[5]);
  }
}

TEST(AstroElements, EquinoctialHandValues) {
  // Worked values: w + node = 90 gives a_f = 0 and a_g = 0.1; i = 90 gives tan 45 = 1, so chi =
  // sin 30 = 0.5 and psi = cos 30 = sqrt(3)/2; the mean longitude is 10 + 60 + 30 = 100.
  const double kep[6] = {7000.0, 0.1, 90.0, 10.0, 30.0, 60.0};
  double eqnx[6];
  KepToEqnx(kep, eqnx);
  // a_f = e cos(w + node), a_g = e sin(w + node), chi = tan(i/2) sin(node), psi = tan(i/2) cos(node)
  EXPECT_NEAR(eqnx[0], 0.0, 1e-16);
  EXPECT_NEAR(eqnx[1], 0.1, 1e-16);
  EXPECT_NEAR(eqnx[2], 0.5, 1e-15);
  EXPECT_NEAR(eqnx[3], std::sqrt(3.0) / 2.0, 1e-15);
  EXPECT_NEAR(eqnx[4], 100.0, 1e-12);
  EXPECT_DOUBLE_EQ(eqnx[5], AToN(7000.0));
  // e = 0 and i = 0: nothing to split, everything lands in the mean anomaly.
  const double circular_equatorial[6] = {0.0, 0.0, 0.0, 0.0, 123.0, 15.0};
  double back[6];
  EqnxToKep(circular_equatorial, back);
  EXPECT_DOUBLE_EQ(back[0], NToA(15.0));
  EXPECT_EQ(back[1], 0.0);
  EXPECT_EQ(back[2], 0.0);
  EXPECT_EQ(back[3], 123.0);
  EXPECT_EQ(back[4], 0.0);
  EXPECT_EQ(back[5], 0.0);
  // Angles come back in [0, 360).
  const double wraps[6] = {-0.01, -1e-18, 0.0, 0.0, -1e-14, 15.0};
  EqnxToKep(wraps, back);
  for (int k = 3; k < 6; ++k) EXPECT_TRUE(back[k] >= 0.0 && back[k] < 360.0) << k << " " << back[k];
}

TEST(AstroElements, EquinoctialOutOfDomain) {
  // A hyperbolic a spoils only the mean motion; the angle-based elements stay finite.
  const double hyperbolic[6] = {-7000.0, 1.5, 10.0, 0.0, 0.0, 0.0};
  double eqnx[6];
  KepToEqnx(hyperbolic, eqnx);
  EXPECT_TRUE(std::isnan(eqnx[5]));
  EXPECT_TRUE(std::isfinite(eqnx[0]) && std::isfinite(eqnx[4]));
  EXPECT_EQ(last_error(), "KepToEqnx: semi-major axis -7000 gives no finite mean motion");
  const double no_motion[6] = {0.0, 0.0, 0.0, 0.0, 10.0, -1.0};
  double kep[6];
  EqnxToKep(no_motion, kep);
  EXPECT_TRUE(std::isnan(kep[0]));
  EXPECT_EQ(last_error(), "EqnxToKep: mean motion -1 gives no finite semi-major axis");
  // NaN quietly, infinity with a text.
  const double with_nan[6] = {0.0, std::nan(""), 0.0, 0.0, 10.0, 15.0};
  astrotest::mark_last_error();
  EqnxToKep(with_nan, kep);
  EXPECT_TRUE(astrotest::all_nan(kep, 6));
  EXPECT_TRUE(astrotest::last_error_untouched());
  const double with_inf[6] = {7000.0, 0.0, std::numeric_limits<double>::infinity(), 0.0, 0.0, 0.0};
  KepToEqnx(with_inf, eqnx);
  EXPECT_TRUE(astrotest::all_nan(eqnx, 6));
  EXPECT_EQ(last_error(), "KepToEqnx: elements are not finite");
}

}  // namespace
