/*
 * Tests the conversions between calendar components and the day count that makes 1950-01-01 day
 * 1.0, and between that count and year plus fractional day of year. Component writes go through
 * to_components, which preloads -7 everywhere, so every test can see whether a failing call left
 * its outputs alone. Cases cover fixed anchors, independent proleptic Gregorian dates, arithmetic
 * normalisation of out-of-range fields, extreme and non-finite input, microsecond round trips and
 * rounding that carries into the date. Failures are checked through last_error, which names the
 * function that failed, and through one-shot injected failures from DiagFailNextCall.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "time_test_support.hpp"

namespace {

using timetest::last_error;

// Field order matches the argument order of TimeComps2ToUTC, so brace lists read as year, month,
// day, hour, minute, second.
struct Components {
  int32_t year, month, day, hour, minute;
  double second;
};

double to_utc(const Components& c) { return TimeComps2ToUTC(c.year, c.month, c.day, c.hour, c.minute, c.second); }

Components to_components(double ds50) {
  // -7 is no valid output for any field, so a field still holding it was not written.
  Components c{-7, -7, -7, -7, -7, -7.0};
  UTCToTimeComps2(ds50, &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second);
  return c;
}

void expect_components(const Components& got, const Components& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  // Seconds are compared exactly, not within a tolerance: conversions must give identical doubles.
  EXPECT_EQ(got.second, want.second);
}

TEST(TimeCalendar, AnchorsOfTheDayCount) {
  // Day numbering starts at 1.0, so 1960-01-01 is 1 + 3652 = 3653.0, with 1952 and 1956 as the
  // leap years in between.
  EXPECT_EQ(to_utc({1950, 1, 1, 0, 0, 0.0}), 1.0);
  EXPECT_EQ(to_utc({1960, 1, 1, 0, 0, 0.0}), 3653.0);
  EXPECT_EQ(to_utc({1970, 1, 1, 0, 0, 0.0}), 7306.0);
  EXPECT_EQ(to_utc({2000, 1, 1, 12, 0, 0.0}), 18263.5);
  EXPECT_EQ(to_utc({2017, 1, 1, 0, 0, 0.0}), 24473.0);
  EXPECT_EQ(to_utc({2024, 1, 5, 12, 0, 0.0}), 27033.5);
  EXPECT_EQ(to_utc({2050, 1, 1, 0, 0, 0.0}), 36526.0);
  EXPECT_EQ(YrDaysToUTC(1960, 1.0), 3653.0);
  EXPECT_EQ(YrDaysToUTC(2050, 1.0), 36526.0);
}

// Day numbers from Python's datetime (proleptic Gregorian): (date - 1950-01-01).days + 1.
TEST(TimeCalendar, ProlepticGregorianDatesMatchAnIndependentCalendar) {
  // Dates cover year 1, the skipped and kept century leap days and year 9999.
  struct Case {
    int32_t year, month, day;
    double ds50;
  } cases[] = {
      {1, 1, 1, -711856.0},     {1600, 2, 29, -127775.0}, {1899, 12, 31, -18262.0}, {1900, 3, 1, -18202.0},
      {2000, 2, 29, 18322.0},   {2100, 3, 1, 54847.0},    {9999, 12, 31, 2940202.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(to_utc({c.year, c.month, c.day, 0, 0, 0.0}), c.ds50);
    expect_components(to_components(c.ds50), {c.year, c.month, c.day, 0, 0, 0.0});
  }
}

// Overflowing fields are carried arithmetically: month 13 of 2024 is January 2025, day 0 of March
// is the last day of February.
TEST(TimeCalendar, OutOfRangeFieldsNormaliseArithmetically) {
  const double base = to_utc({2024, 1, 5, 12, 3, 7.25});
  struct Case {
    Components given, same_as;
  } cases[] = {
      {{2024, 13, 1, 0, 0, 0.0}, {2025, 1, 1, 0, 0, 0.0}},     {{2024, 0, 1, 0, 0, 0.0}, {2023, 12, 1, 0, 0, 0.0}},
      {{2024, -11, 1, 0, 0, 0.0}, {2023, 1, 1, 0, 0, 0.0}},    {{2024, -12, 1, 0, 0, 0.0}, {2022, 12, 1, 0, 0, 0.0}},
      {{2024, 25, 1, 0, 0, 0.0}, {2026, 1, 1, 0, 0, 0.0}},     {{2024, 3, 0, 0, 0, 0.0}, {2024, 2, 29, 0, 0, 0.0}},
      {{2023, 3, 0, 0, 0, 0.0}, {2023, 2, 28, 0, 0, 0.0}},     {{2024, 1, 32, 0, 0, 0.0}, {2024, 2, 1, 0, 0, 0.0}},
      {{2024, 1, 5, 12, 3, 75.5}, {2024, 1, 5, 12, 4, 15.5}},  {{2024, 1, 5, 25, 0, 0.0}, {2024, 1, 6, 1, 0, 0.0}},
      {{2024, 1, 5, 12, -1, 0.0}, {2024, 1, 5, 11, 59, 0.0}},  {{2024, 1, 5, 0, 0, -1.0}, {2024, 1, 4, 23, 59, 59.0}},
  };
  for (const Case& c : cases) {
    // Trace label month * 1000 + day, so month 13 day 1 shows as 13001.
    SCOPED_TRACE(c.given.month * 1000 + c.given.day);
    EXPECT_DOUBLE_EQ(to_utc(c.given), to_utc(c.same_as));
  }
  // 2024-01-05 midnight is day 27033.0; 12:03:07.25 adds 43387.25 s over 86400.
  EXPECT_EQ(base, 27033.0 + (12 * 3600 + 3 * 60 + 7.25) / 86400.0);
}

// Only finiteness is required for INT_MIN and INT_MAX in every field; no particular date is
// checked.
TEST(TimeCalendar, ExtremeIntegersStayDefined) {
  for (int32_t v : {INT_MIN, INT_MAX}) {
    EXPECT_TRUE(std::isfinite(to_utc({v, v, v, v, v, 0.0})));
    EXPECT_TRUE(std::isfinite(YrDaysToUTC(v, 1.0)));
  }
  EXPECT_TRUE(std::isfinite(to_utc({2024, 1, 1, 0, 0, 1e300})));
}

// NaN and infinities return NaN and name the offending argument in last_error.
TEST(TimeCalendar, NonFiniteInputsGiveNaNAndAText) {
  EXPECT_TRUE(std::isnan(to_utc({2024, 1, 1, 0, 0, NAN})));
  EXPECT_EQ(last_error(), "TimeComps2ToUTC: second is not finite");
  EXPECT_TRUE(std::isnan(to_utc({2024, 1, 1, 0, 0, -INFINITY})));
  EXPECT_TRUE(std::isnan(YrDaysToUTC(2024, INFINITY)));
  EXPECT_EQ(last_error(), "YrDaysToUTC: day of year is not finite");
}

// Components with up to six decimals in the second come back exactly (the reading side of
// from_time_components(c).to_time_components() == c).
TEST(TimeCalendar, ComponentsRoundTripToTheMicrosecond) {
  uint64_t state = 12345;
  auto next = [&](uint64_t n) {
    // Fixed-seed 64-bit linear congruential step, so every run draws the same 20000 dates; the
    // upper bits are taken modulo n.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int32_t>((state >> 33) % n);
  };
  for (int i = 0; i < 20000; ++i) {
    const int32_t year = 1900 + next(201), month = 1 + next(12);
    // Days stop at 28 in February and at 30 otherwise, so every drawn date exists in every year.
    const int32_t day = 1 + next(28 + (month == 2 ? 0 : 2));
    // Whole microseconds from 0 to 59.999999, giving at most six decimals.
    const double second = static_cast<double>(next(60'000'000)) / 1e6;
    const Components c{year, month, day, next(24), next(60), second};
    const Components back = to_components(to_utc(c));
    ASSERT_EQ(back.year, c.year);
    ASSERT_EQ(back.month, c.month);
    ASSERT_EQ(back.day, c.day);
    ASSERT_EQ(back.hour, c.hour);
    ASSERT_EQ(back.minute, c.minute);
    ASSERT_EQ(back.second, c.second) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(TimeCalendar, TimeOfDayRoundsToTheMicrosecondAndCarriesIntoTheDate) {
  // 1e-12 day is far below half a microsecond, so rounding carries the time up to midnight and
  // into the next year.
  expect_components(to_components(24473.0 - 1e-12), {2017, 1, 1, 0, 0, 0.0});
  expect_components(to_components(24473.0 - 1.0e-6 / 86400.0), {2016, 12, 31, 23, 59, 59.999999});
  // Day 0.0 is 1949-12-31 midnight, so a quarter day before it is 18:00 on 1949-12-30.
  expect_components(to_components(-0.25), {1949, 12, 30, 18, 0, 0.0});
  expect_components(to_components(1.0), {1950, 1, 1, 0, 0, 0.0});
}

// Every refused count leaves all outputs at their -7 preload for both UTCToTimeComps2 and
// UTCToYrDays.
TEST(TimeCalendar, UnconvertibleDayCountsLeaveTheOutputsUntouched) {
  struct Case {
    double ds50;
    const char* text;
  } cases[] = {
      {NAN, "UTCToTimeComps2: day count nan is not finite"},
      {-INFINITY, "UTCToTimeComps2: day count -inf is not finite"},
      {1e300, "UTCToTimeComps2: day count 1e+300 outside the supported range"},
      {8e11, "UTCToTimeComps2: day count 8e+11 outside the supported range"},
      {-8e11, "UTCToTimeComps2: day count -8e+11 outside the supported range"},
  };
  for (const Case& c : cases) {
    expect_components(to_components(c.ds50), {-7, -7, -7, -7, -7, -7.0});
    EXPECT_EQ(last_error(), c.text);
    int32_t year = -7;
    double day = -7.0;
    UTCToYrDays(c.ds50, &year, &day);
    EXPECT_EQ(year, -7);
    EXPECT_EQ(day, -7.0);
    // substr(15) drops the 15-character name UTCToTimeComps2, so both functions must word the rest
    // identically.
    EXPECT_EQ(last_error(), "UTCToYrDays" + std::string(c.text).substr(15));
  }
  // Years near the int32_t limit are still written.
  EXPECT_GT(to_components(7e11).year, 1'900'000'000);
  // ±7e11 days is inside the limit that refuses ±8e11, yet the year already passes ±1.9e9.
  EXPECT_LT(to_components(-7e11).year, -1'900'000'000);
}

TEST(TimeCalendar, InjectedFailuresLeaveOutputsAsTheOtherFailuresDo) {
  ASSERT_EQ(DiagFailNextCall("UTCToTimeComps2"), 0);
  expect_components(to_components(27033.5), {-7, -7, -7, -7, -7, -7.0});
  EXPECT_EQ(last_error(), "UTCToTimeComps2: injected failure");
  // An injected failure applies to the next call only; the repeat gives the real components.
  expect_components(to_components(27033.5), {2024, 1, 5, 12, 0, 0.0});
  ASSERT_EQ(DiagFailNextCall("TimeComps2ToUTC"), 0);
  EXPECT_TRUE(std::isnan(to_utc({2024, 1, 5, 12, 0, 0.0})));
  EXPECT_EQ(last_error(), "TimeComps2ToUTC: injected failure");
}

// Each case must also go back through YrDaysToUTC to the exact same day count.
TEST(TimeCalendar, YearAndDayOfYearKeepTheFraction) {
  struct Case {
    double ds50;
    int32_t year;
    double day_of_year;
  } cases[] = {
      {27033.5, 2024, 5.5},   {TimeComps2ToUTC(2024, 12, 31, 18, 0, 0.0), 2024, 366.75},
      {24473.0, 2017, 1.0},   {24473.0 - 1e-9, 2016, 367.0 - 1e-9},
      {1.0, 1950, 1.0},       {0.5, 1949, 365.5},
  };
  for (const Case& c : cases) {
    int32_t year = 0;
    double day = 0.0;
    UTCToYrDays(c.ds50, &year, &day);
    EXPECT_EQ(year, c.year);
    EXPECT_NEAR(day, c.day_of_year, 1e-9);
    EXPECT_EQ(YrDaysToUTC(year, day), c.ds50);
  }
  // Any day value is accepted.
  EXPECT_EQ(YrDaysToUTC(2024, 0.0), 27028.0);
  EXPECT_EQ(YrDaysToUTC(2024, -1.5), 27026.5);
  // 2023 has 365 days, so day 400 of 2023 runs on to day 35 of 2024.
  EXPECT_EQ(YrDaysToUTC(2023, 400.0), YrDaysToUTC(2024, 35.0));
}

}  // namespace
