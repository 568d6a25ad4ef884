#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "time_test_support.hpp"

namespace {

using timetest::kSecond;
using timetest::last_error;

double at(int year, int month, int day, int hour, int minute, double second) {
  return TimeComps2ToUTC(year, month, day, hour, minute, second);
}

double tai_minus_utc_seconds(double utc) { return (UTCToTAI(utc) - utc) * 86400.0; }

class TimeScales : public timetest::WithTimeConstants {};

// TAI - UTC from astropy (its own ERFA build) on days without a step at their end, and the
// published whole-second steps; the drift values of the 1960s exercise the day fraction.
TEST_F(TimeScales, BuiltInTaiMinusUtcMatchesAstropy) {
  struct Case {
    double utc;
    double seconds;
  } cases[] = {
      {at(1959, 12, 31, 12, 0, 0.0), 0.0},
      {at(1960, 1, 1, 0, 0, 0.0), 0.943482},
      {at(1960, 6, 15, 12, 0, 0.0), 1.159266},
      {at(1961, 3, 15, 12, 0, 0.0), 1.518074},
      {at(1962, 9, 10, 3, 0, 0.0), 2.1290448},
      {at(1965, 6, 15, 6, 0, 0.0), 3.854294},
      {at(1966, 11, 11, 11, 0, 0.0), 5.128246},
      {at(1968, 2, 1, 0, 0, 0.0), 6.185682},
      {at(1969, 9, 20, 18, 0, 0.0), 7.735050},
      {at(1971, 6, 15, 0, 0, 0.0), 9.373842},
      {at(1972, 1, 1, 0, 0, 0.0), 10.0},
      {at(1972, 6, 30, 23, 59, 59.0), 10.0},
      {at(1972, 7, 1, 0, 0, 0.0), 11.0},
      {at(1981, 7, 1, 0, 0, 0.0), 20.0},
      {at(1999, 1, 1, 0, 0, 0.0), 32.0},
      {at(2009, 1, 1, 0, 0, 0.0), 34.0},
      {at(2024, 1, 5, 12, 0, 0.0), 37.0},
      {at(2999, 12, 31, 0, 0, 0.0), 37.0},
      {1e300, 37.0},
      {-1e300, 0.0},
      {-1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utc);
    if (std::fabs(c.utc) > 1e6) {
      EXPECT_EQ(UTCToTAI(c.utc), c.utc);
      continue;
    }
    EXPECT_NEAR(tai_minus_utc_seconds(c.utc), c.seconds, 2e-6);
    EXPECT_NEAR((UTCToET(c.utc) - UTCToTAI(c.utc)) * 86400.0, 32.184, 2e-6);
  }
  // -1.0 is an ordinary day count, not a failure value.
  EXPECT_EQ(UTCToTAI(-1.0), -1.0);
}

TEST_F(TimeScales, InsertedSecondAtTheEndOf2016) {
  const double step = 24473.0;  // 2017-01-01 0h UTC
  EXPECT_NEAR(tai_minus_utc_seconds(step - 1e-9), 36.0, 1e-5);
  EXPECT_NEAR(tai_minus_utc_seconds(step), 37.0, 1e-5);
  // astropy: TAI of 2016-12-31T23:59:59.5 UTC and of 23:59:60.5 (inside the inserted second).
  EXPECT_NEAR(TAIToUTC(24473.00041087963), step - 0.5 * kSecond, 1e-11);
  EXPECT_EQ(TAIToUTC(24473.000422453704), step);
  // Every TAI instant of the inserted second maps to the step; around it UTC advances with TAI.
  double previous = -INFINITY;
  for (double s = 30.0; s <= 40.0; s += 0.125) {
    const double tai = step + s * kSecond;
    const double utc = TAIToUTC(tai);
    SCOPED_TRACE(s);
    EXPECT_GE(utc, previous);
    if (s >= 36.0 && s < 37.0)
      EXPECT_EQ(utc, step);
    else
      EXPECT_NEAR(utc, step + (s - (s < 36.0 ? 36.0 : 37.0)) * kSecond, 1e-11);
    previous = utc;
  }
}

TEST_F(TimeScales, TaiToUtcInvertsUtcToTai) {
  for (double utc = 3653.123; utc < 55000.0; utc += 17.3183) {
    SCOPED_TRACE(utc);
    EXPECT_NEAR(TAIToUTC(UTCToTAI(utc)), utc, 1e-11);
  }
}

TEST_F(TimeScales, WithoutUt1RowsUt1IsUtc) {
  for (double utc : {-1.0, 3653.0, 18263.5, 24472.99999, 27033.5, 1e300}) {
    EXPECT_EQ(UTCToUT1(utc), utc);
    EXPECT_NEAR(TAIToUT1(UTCToTAI(utc)), utc, std::fabs(utc) < 1e6 ? 1e-11 : 0.0);
  }
}

TEST_F(TimeScales, NonFiniteCountsGiveNaNAndAText) {
  using Conversion = double (*)(double);
  struct Fn {
    Conversion convert;
    const char* name;
  } functions[] = {{UTCToTAI, "UTCToTAI"}, {UTCToUT1, "UTCToUT1"}, {UTCToET, "UTCToET"},
                   {TAIToUTC, "TAIToUTC"}, {TAIToUT1, "TAIToUT1"}};
  for (const Fn& f : functions) {
    for (double bad : {NAN, INFINITY, -INFINITY}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(bad));
      DTGToUTC("marker");
      EXPECT_TRUE(std::isnan(f.convert(bad)));
      EXPECT_EQ(last_error(), std::string(f.name) + ": day count is not finite");
    }
    // Finite counts of any size never fail and leave the text alone.
    DTGToUTC("marker");
    for (double fine : {1e300, -1e300, 5e-324, -0.0, 1.7976931348623157e308})
      EXPECT_TRUE(std::isfinite(f.convert(fine))) << f.name << " " << fine;
    EXPECT_EQ(last_error(), "DTGToUTC: unrecognised date-time group 'marker'");
  }
}

TEST_F(TimeScales, InjectedFailuresGiveNaN) {
  ASSERT_EQ(DiagFailNextCall("TAIToUTC"), 0);
  EXPECT_TRUE(std::isnan(TAIToUTC(27033.5)));
  EXPECT_EQ(last_error(), "TAIToUTC: injected failure");
  EXPECT_NEAR(TAIToUTC(27033.0 + 37 * kSecond), 27033.0, 1e-11);
}

}  // namespace
