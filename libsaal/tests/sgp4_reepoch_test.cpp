// Sgp4ReepochTLE: the set moved to a new epoch reproduces the old set's state there, carries its
// identity and force fields, and fails with empty lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "saal/Sgp4Prop.h"
#include "saal/TimeFunc.h"
#include "saal/Tle.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

class Sgp4Reepoch : public DirectMemoryAccessMode {};

struct Lines {
  int32_t status = -1;
  std::string line1, line2;
};

Lines reepoch(int64_t key, double ds50) {
  char l1[513], l2[513];
  std::fill(std::begin(l1), std::end(l1), 'x');
  std::fill(std::begin(l2), std::end(l2), 'x');
  Lines out;
  out.status = Sgp4ReepochTLE(key, ds50, l1, l2);
  out.line1 = l1;
  out.line2 = l2;
  return out;
}

double distance(const double a[3], const double b[3]) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST_F(Sgp4Reepoch, ADayLaterTheNewSetHasTheOldStateAndTheOldFields) {
  const Parsed old = parse(kIss.line1, kIss.line2);
  for (int type : {0, 2, 4}) {
    SCOPED_TRACE("type " + std::to_string(type));
    Parsed set = old;
    set.xa[5] = type;
    if (type == 4) {
      set.xa[32] = 0.00123;
      set.xa[38] = 0.0456;
      set.xa[3] = set.xa[4] = 0.0;
      set.xa[7] = set.xa[8] = 0.0;  // neither of its fields has a zero exponent
    } else {
      // A zero second derivative written "+0" and a zero B* written "-0": not the writer's own
      // forms, so only the signs the store kept print them back so.
      set.xa[4] = 0.0;
      set.xa[7] = 1.0;
      set.xa[8] = -1.0;
    }
    Registration sat(set);
    const double new_epoch = set.xa[1] + 1.0;
    const Lines lines = reepoch(sat.key(), new_epoch);
    ASSERT_EQ(lines.status, 0) << last_error();
    ASSERT_EQ(lines.line1.size(), 69u);
    ASSERT_EQ(lines.line2.size(), 69u);
    EXPECT_EQ(lines.line1.substr(18, 14), "08265.51782528");
    EXPECT_EQ(lines.line1[62], static_cast<char>('0' + type));

    const Parsed moved = parse(lines.line1, lines.line2);
    EXPECT_EQ(moved.xs, set.xs);
    for (int slot : {0, 2, 3, 4, 5, 6, 7, 8, 26, 32, 38}) EXPECT_EQ(moved.xa[slot], set.xa[slot]) << "slot " << slot;
    EXPECT_NEAR(moved.xa[1], new_epoch, 1e-9);

    Registration again(moved);
    double r_old[3], v_old[3], r_new[3], v_new[3];
    ASSERT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), moved.xa[1], r_old, v_old), 0);
    ASSERT_EQ(Sgp4PropDs50UtcPosVel(again.key(), moved.xa[1], r_new, v_new), 0);
    EXPECT_LT(distance(r_old, r_new), 0.1);
    EXPECT_LT(distance(v_old, v_new), 1e-4);
  }
}

TEST_F(Sgp4Reepoch, TheEpochIsRoundedToTheLineBeforePropagating) {
  Registration sat(kIss.line1, kIss.line2);
  // 1e-9 day short of 2025: rounds to day 1.0 of 2025, and the set describes that instant.
  const double almost_2025 = YrDaysToUTC(2024, 366.999999999);
  const Lines lines = reepoch(sat.key(), almost_2025);
  ASSERT_EQ(lines.status, 0) << last_error();
  EXPECT_EQ(lines.line1.substr(18, 14), "25001.00000000");
  const Parsed moved = parse(lines.line1, lines.line2);
  Registration again(moved);
  double r_old[3], v[3], r_new[3];
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), moved.xa[1], r_old, v), 0);
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(again.key(), moved.xa[1], r_new, v), 0);
  EXPECT_LT(distance(r_old, r_new), 0.1);  // far from epoch, but the same instant
}

TEST_F(Sgp4Reepoch, FailuresGiveEmptyLinesAndTheReason) {
  Registration sat(kIss.line1, kIss.line2);
  const std::string k = std::to_string(sat.key());

  Lines lines = reepoch(sat.key(), YrDaysToUTC(2057, 10.0));
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.line1 + lines.line2, "");
  EXPECT_EQ(last_error(), "Sgp4ReepochTLE: epoch year 2057 outside 1957..2056");

  lines = reepoch(sat.key(), YrDaysToUTC(1956, 366.5));
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(last_error(), "Sgp4ReepochTLE: epoch year 1956 outside 1957..2056");

  lines = reepoch(sat.key(), std::nan(""));
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(last_error(), "Sgp4ReepochTLE: ds50 is not finite");

  Parsed low = parse(kIss.line1, kIss.line2);
  low.xa[22] = 0.08;
  low.xa[24] = 0.0;
  Registration decayed(low);
  lines = reepoch(decayed.key(), low.xa[1]);
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.line1 + lines.line2, "");
  EXPECT_EQ(last_error(), "Sgp4ReepochTLE: key " + std::to_string(decayed.key()) +
                              ": SGP4 error 6 (decayed: radius below one Earth radius) at ds50 21448.51782528");

  // A satellite number the writer cannot hold (Alpha-5 ends at 339999).
  Parsed big = parse(kIss.line1, kIss.line2);
  big.xa[0] = 500000;
  Registration unprintable(big);
  lines = reepoch(unprintable.key(), big.xa[1] + 0.5);
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.line1 + lines.line2, "");
  EXPECT_EQ(last_error().rfind("Sgp4ReepochTLE: ", 0), 0u) << last_error();
  EXPECT_EQ(last_error().find("TleGPArrayToLines"), std::string::npos) << last_error();

  ASSERT_EQ(DiagFailNextCall("Sgp4ReepochTLE"), 0);
  lines = reepoch(sat.key(), 21449.0);
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(lines.line1 + lines.line2, "");
  EXPECT_EQ(last_error(), "Sgp4ReepochTLE: injected failure");
}

}  // namespace
