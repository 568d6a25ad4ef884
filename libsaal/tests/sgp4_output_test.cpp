// Sgp4PropAll's table: layout, the mean elements (at epoch they are the registered set; later
// they match the `sgp4` package's), the element-set types and XpGetNativeElts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "saal/AstroFunc.h"
#include "saal/Sgp4Prop.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

constexpr double kRadPerDeg = std::numbers::pi / 180.0;
// Converts the package's semi-major axis, given in Earth radii, to kilometres for the comparison
// below.
constexpr double kEarthRadiusKm = 6378.135;

// Relative error against b; the 1e-300 floor keeps b = 0 from dividing by zero, so rel(0, 0) is 0.
double rel(double a, double b) { return std::abs(a - b) / std::max(std::abs(b), 1e-300); }

// Angle difference in radians, wrapped to (-pi, pi].
double angle_diff(double a, double b) {
  // remainder gives a value in [-pi, pi] and the absolute value is returned, so 359.9° against
  // 0.1° gives about 0.2° in radians, not 359.8°.
  double d = std::remainder(a - b, 2.0 * std::numbers::pi);
  return std::abs(d);
}

class Sgp4Output : public DirectMemoryAccessMode {};

TEST_F(Sgp4Output, MeanElementsAtEpochAreTheRegisteredSetForEveryTypeAndBranch) {
  struct Case {
    const char* name;
    LinePair lines;
    int type;
  };
  const Case cases[] = {
      {"ISS type 0", kIss, 0},          {"ISS type 2", kIss, 2},         {"ISS type 4", kIss, 4},
      {"GEO type 0 (24 h resonance)", kGeo, 0}, {"Molniya type 0 (12 h resonance)", kMolniya, 0},
      {"Molniya type 2", kMolniya, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = parse(c.lines.line1, c.lines.line2);
    p.xa[5] = c.type;
    // Type 4 needs a B-term in slot 32 and a value in slot 38, with slots 3 and 4 cleared.
    if (c.type == 4) {
      p.xa[32] = p.xa[4] * 12.741621;
      p.xa[38] = 0.01;
      p.xa[3] = p.xa[4] = 0.0;
    }
    Registration sat(p);
    double out[64];
    ASSERT_EQ(Sgp4PropAll(sat.key(), 0, 0.0, out), 0) << last_error();

    const double e = p.xa[22];
    const double i = p.xa[20];
    // Type 0 holds a Kozai mean motion, which SGP4 converts to Brouwer; other types already hold
    // Brouwer, so they are compared as registered.
    const double n_brouwer = c.type == 0 ? KozaiToBrouwer(e, i, p.xa[25]) : p.xa[25];
    // Slots 15-20 are a, e, i, M, node and perigee, and slot 27 is the mean motion; at tsince 0
    // they must match the registered set to 1e-14 relative.
    EXPECT_LE(rel(out[15], NToA(n_brouwer)), 1e-14);
    EXPECT_LE(rel(out[16], e), 1e-14);
    EXPECT_LE(rel(out[17], i), 1e-14);
    EXPECT_LE(rel(out[18], p.xa[24]), 1e-14);
    EXPECT_LE(rel(out[19], p.xa[21]), 1e-14);
    EXPECT_LE(rel(out[20], p.xa[23]), 1e-14);
    EXPECT_LE(rel(out[27], n_brouwer), 1e-14);
  }
}

TEST_F(Sgp4Output, TableLayoutAndTheTwoTimeTypes) {
  Registration sat(kIss.line1, kIss.line2);
  const double epoch = parse(kIss.line1, kIss.line2).xa[1];
  const double tsince = 1234.5;
  double by_minutes[64];
  double by_day[64];
  ASSERT_EQ(Sgp4PropAll(sat.key(), 0, tsince, by_minutes), 0) << last_error();
  ASSERT_EQ(Sgp4PropAll(sat.key(), 1, epoch + tsince / 1440.0, by_day), 0) << last_error();

  // Type 0 computes slot 0 as epoch plus tsince/1440 and keeps tsince as given, so both checks can
  // be exact.
  EXPECT_EQ(by_minutes[0], epoch + tsince / 1440.0);
  EXPECT_EQ(by_minutes[1], tsince);
  EXPECT_EQ(by_day[0], epoch + tsince / 1440.0);
  EXPECT_NEAR(by_day[1], tsince, 1e-7);  // the day count holds the time to ~5e-12 day
  // The two calls differ only by the rounding of the time, so positions and velocities agree
  // closely but not exactly.
  for (int k = 2; k < 8; ++k) EXPECT_NEAR(by_day[k], by_minutes[k], 1e-5);

  double pos[3], vel[3];
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), epoch + tsince / 1440.0, pos, vel), 0);
  for (int k = 0; k < 3; ++k) {
    // Sgp4PropDs50UtcPosVel must return exactly the position and velocity in slots 2-7 of the
    // table for the same ds50.
    EXPECT_EQ(pos[k], by_day[2 + k]);
    EXPECT_EQ(vel[k], by_day[5 + k]);
  }

  double osculating[6];
  PosVelToKep(by_minutes + 2, by_minutes + 5, osculating);
  // Slots 21-26 are the osculating elements computed from the table's own position and velocity,
  // so they match PosVelToKep exactly.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(by_minutes[21 + k], osculating[k]) << "slot " << 21 + k;
  for (int k = 8; k <= 14; ++k) EXPECT_EQ(by_minutes[k], 0.0) << "slot " << k;
  for (int k = 28; k < 64; ++k) EXPECT_EQ(by_minutes[k], 0.0) << "slot " << k;
  // Mean anomaly, node and perigee in slots 18-20 are normalised to degrees in [0, 360).
  for (int k = 18; k <= 20; ++k) EXPECT_TRUE(by_minutes[k] >= 0.0 && by_minutes[k] < 360.0);
  // The mean semi-major axis and mean motion are one pair.
  EXPECT_LE(rel(by_minutes[15], NToA(by_minutes[27])), 1e-14);
}

// Mean elements after the secular, drag and deep-space updates, from the `sgp4` package
// (Satrec.twoline2rv, WGS-72, then sgp4_tsince(t) and its am, em, im, Om, om, mm, nm).
TEST_F(Sgp4Output, MeanElementsLaterMatchTheSgp4Package) {
  struct Reference {
    const char* name;
    LinePair lines;
    double tsince, am, em, im, om_node, om_perigee, mm, nm;
  };
  const Reference refs[] = {
      {"ISS", kIss, 4680.0, 1.05540255615496, 0.0006704957114491389, 0.9013159509979036, 4.028459428238159,
       2.494281041283942, -0.020099809121500556, 0.0685886981642115},
      {"ISS", kIss, 58320.0, 1.0554545557729558, 0.0006726460104457681, 0.9013159509979036, 0.6982846715864586,
       4.970023956610988, -2.5859166387572925, 0.06858362943507348},
      {"GEO", kGeo, 4680.0, 6.611092403339443, 0.00021342487459135616, 0.0010342626409454167, 1.417048585018287,
       2.121729774187496, -1.1456986620736367, 0.004374918141479449},
      {"GEO", kGeo, 58320.0, 6.611984968693546, 0.00021370997567689976, 0.0026463746043857007, 1.4083274294210617,
       2.14362659161014, 1.0237638209604474, 0.004374032302674681},
      {"Molniya", kMolniya, 4680.0, 4.163574693153937, 0.7209104833386698, 1.1065313041255775, 5.249712762449679,
       4.714622999756922, -2.8327975101072873, 0.008753469687864113},
      {"Molniya", kMolniya, 58320.0, 4.164936417758349, 0.7194890616049621, 1.1062059615957434, 5.1600711032609965,
       4.715543167311958, -4.67624067642748, 0.008749177122682646},
  };
  for (const Reference& r : refs) {
    SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.tsince));
    Registration sat(r.lines.line1, r.lines.line2);
    double out[64];
    ASSERT_EQ(Sgp4PropAll(sat.key(), 0, r.tsince, out), 0) << last_error();
    EXPECT_LE(rel(out[15], r.am * kEarthRadiusKm), 1e-12);
    EXPECT_NEAR(out[16], r.em, 1e-12);
    EXPECT_NEAR(out[17] * kRadPerDeg, r.im, 1e-11);
    EXPECT_LE(angle_diff(out[18] * kRadPerDeg, r.mm), 1e-10);
    EXPECT_LE(angle_diff(out[19] * kRadPerDeg, r.om_node), 1e-10);
    EXPECT_LE(angle_diff(out[20] * kRadPerDeg, r.om_perigee), 1e-10);
    // Slot 27 is in revolutions per day; times 2π/1440 gives rad/min, so 15.72 rev/day becomes
    // about 0.0686 rad/min, as in the ISS rows.
    EXPECT_LE(rel(out[27] * 2.0 * std::numbers::pi / 1440.0, r.nm), 1e-12);
  }
}

TEST_F(Sgp4Output, BrouwerTypesSkipTheUnKozaiStepAndTypeFourUsesTheBTerm) {
  const Parsed kozai = parse(kIss.line1, kIss.line2);
  Parsed brouwer = kozai;
  brouwer.xa[5] = 2;
  // Converting the mean motion to Brouwer form lets the type-2 set describe the same orbit as the
  // type-0 one.
  brouwer.xa[25] = KozaiToBrouwer(kozai.xa[22], kozai.xa[20], kozai.xa[25]);
  Parsed extended = brouwer;
  extended.xa[5] = 4;
  extended.xa[32] = kozai.xa[4] * 12.741621;  // B-term
  extended.xa[38] = 0.5;                       // agom: kept, without effect on the orbit
  extended.xa[3] = extended.xa[4] = 0.0;
  Parsed no_drag = extended;
  // Same set as type 4 with the B-term cleared, to measure how far the B-term moves the position.
  no_drag.xa[32] = 0.0;

  Registration a(kozai), b(brouwer), c(extended), d(no_drag);
  for (double tsince : {0.0, 720.0, 5000.0}) {
    SCOPED_TRACE(tsince);
    double sa[64], sb[64], sc[64], sd[64];
    ASSERT_EQ(Sgp4PropAll(a.key(), 0, tsince, sa), 0);
    ASSERT_EQ(Sgp4PropAll(b.key(), 0, tsince, sb), 0);
    ASSERT_EQ(Sgp4PropAll(c.key(), 0, tsince, sc), 0);
    ASSERT_EQ(Sgp4PropAll(d.key(), 0, tsince, sd), 0);
    double drag_effect = 0.0;
    for (int k = 2; k < 5; ++k) {
      EXPECT_NEAR(sb[k], sa[k], 1e-6);
      EXPECT_NEAR(sc[k], sb[k], 1e-6);
      drag_effect = std::max(drag_effect, std::abs(sd[k] - sc[k]));
    }
    // At tsince 0 drag has not yet acted, so the drag effect is only required later.
    if (tsince > 0.0) {
      EXPECT_GT(drag_effect, 1e-3);  // the B-term does act as drag
    }
  }
}

TEST_F(Sgp4Output, NativeElementsOfTypeFourAreTheTableInEquinoctialForm) {
  Parsed p = parse(kIss.line1, kIss.line2);
  p.xa[5] = 4;
  p.xa[32] = 0.002;
  p.xa[38] = 0.01;
  p.xa[3] = p.xa[4] = 0.0;
  Registration sat(p);
  const double t = p.xa[1] + 0.75;
  double table[64], mean[6], osc[6], want_mean[6], want_osc[6];
  ASSERT_EQ(Sgp4PropAll(sat.key(), 1, t, table), 0);
  ASSERT_EQ(XpGetNativeElts(sat.key(), t, mean, osc), 0) << last_error();
  // For type 4, XpGetNativeElts must return exactly the table's mean slots 15-20 and osculating
  // slots 21-26 in equinoctial form.
  KepToEqnx(table + 15, want_mean);
  KepToEqnx(table + 21, want_osc);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(mean[k], want_mean[k]);
    EXPECT_EQ(osc[k], want_osc[k]);
  }
  EXPECT_NE(mean[0], osc[0]);

  Registration plain(kIss.line1, kIss.line2);
  for (double& v : mean) v = 3.0;
  // A type-0 set is refused, and the sentinel in mean shows that the outputs are left untouched.
  EXPECT_EQ(XpGetNativeElts(plain.key(), t, mean, osc), 1);
  EXPECT_EQ(last_error(), "XpGetNativeElts: key " + std::to_string(plain.key()) + " is not an element set of type 4");
  EXPECT_EQ(mean[0], 3.0);
}

}  // namespace
