/*
 * Tests the four date-time group writers, which turn a day count into fixed-layout text, and the
 * DTGToUTC reader, which accepts all four layouts. Writers round to the layout's precision before
 * splitting into fields, so a carry can move the date, and they return empty text with a reason in
 * last_error when the year falls outside the layout or the count is not finite. The reader accepts
 * any number of decimals and surrounding blanks but returns NaN for other text. Injected failures
 * from DiagFailNextCall affect one call only, and written text must read back within half the
 * written precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "time_test_support.hpp"

namespace {

using timetest::last_error;

using Writer = void (*)(double, char*);

// out[0] is set to 'x' first, so an empty result shows the writer cleared the buffer.
std::string write(Writer writer, double ds50) {
  char out[513];
  out[0] = 'x';
  writer(ds50, out);
  return out;
}

// Day count of a UTC calendar instant.
double at(int year, int month, int day, int hour, int minute, double second) {
  return TimeComps2ToUTC(year, month, day, hour, minute, second);
}

// Each row: one instant and its four layouts ("" where the year is outside the layout's range).
TEST(TimeDtg, WritersRoundBeforeSplittingAndCarryIntoTheDate) {
  struct Case {
    double ds50;
    // Layouts by length: year and day of year with hhmm and seconds, year with month name, year
    // with fractional day, and two-digit year.
    const char *dtg20, *dtg19, *dtg17, *dtg15;
  } cases[] = {
      {at(2024, 1, 5, 12, 3, 7.25), "2024/005 1203 07.250", "2024Jan05120307.250", "2024/005.50216725", "24005120307.250"},
      {at(2023, 12, 31, 23, 59, 59.9996), "2024/001 0000 00.000", "2024Jan01000000.000", "2024/001.00000000",
       "24001000000.000"},
      {at(2024, 1, 5, 23, 59, 59.9994), "2024/005 2359 59.999", "2024Jan05235959.999", "2024/005.99999999",
       "24005235959.999"},
      {at(2024, 12, 31, 6, 0, 0.0), "2024/366 0600 00.000", "2024Dec31060000.000", "2024/366.25000000",
       "24366060000.000"},
      {at(2024, 2, 29, 0, 0, 0.0006), "2024/060 0000 00.001", "2024Feb29000000.001", "2024/060.00000001",
       "24060000000.001"},
      {at(1957, 1, 1, 0, 0, 0.0), "1957/001 0000 00.000", "1957Jan01000000.000", "1957/001.00000000",
       "57001000000.000"},
      {at(1956, 12, 31, 23, 59, 59.9996), "1957/001 0000 00.000", "1957Jan01000000.000", "1957/001.00000000",
       "57001000000.000"},
      {at(2056, 12, 31, 23, 59, 59.999), "2056/366 2359 59.999", "2056Dec31235959.999", "2056/366.99999999",
       "56366235959.999"},
      {at(0, 1, 1, 0, 0, 0.0), "0000/001 0000 00.000", "0000Jan01000000.000", "0000/001.00000000", ""},
      {at(9999, 12, 31, 23, 59, 59.999), "9999/365 2359 59.999", "9999Dec31235959.999", "9999/365.99999999", ""},
  };
  // 2023-12-31 23:59:59.9996 rounds to 60.000 s and carries to 2024 day 001; 59.9994 rounds down.
  // 12:03:07.25 is 0.502167245 day, written as .50216725.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dtg20);
    EXPECT_EQ(write(UTCToDTG20, c.ds50), c.dtg20);
    EXPECT_EQ(write(UTCToDTG19, c.ds50), c.dtg19);
    EXPECT_EQ(write(UTCToDTG15, c.ds50), c.dtg15);
    EXPECT_EQ(write(UTCToDTG17, c.ds50), c.dtg17);
  }
}

// The two-digit layout only covers 1957 to 2056; the others cover 0 to 9999, checked after
// rounding, so 9999-12-31 23:59:59.9996 counts as year 10000.
TEST(TimeDtg, WritersRefuseYearsOutsideTheirLayoutAndNonFiniteCounts) {
  struct Case {
    Writer writer;
    double ds50;
    const char* text;
  } cases[] = {
      {UTCToDTG15, at(1956, 12, 31, 12, 0, 0.0), "UTCToDTG15: year 1956 outside 1957-2056"},
      {UTCToDTG15, at(2056, 12, 31, 23, 59, 59.9996), "UTCToDTG15: year 2057 outside 1957-2056"},
      {UTCToDTG20, at(-1, 12, 31, 0, 0, 0.0), "UTCToDTG20: year -1 outside 0-9999"},
      {UTCToDTG19, at(9999, 12, 31, 23, 59, 59.9996), "UTCToDTG19: year 10000 outside 0-9999"},
      {UTCToDTG17, at(9999, 12, 31, 23, 59, 59.9999999), "UTCToDTG17: year 10000 outside 0-9999"},
      {UTCToDTG20, NAN, "UTCToDTG20: day count nan is not finite"},
      {UTCToDTG17, INFINITY, "UTCToDTG17: day count inf is not finite"},
      {UTCToDTG19, -1e300, "UTCToDTG19: day count -1e+300 outside the supported range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A refused instant gives empty text, never a partial group.
    EXPECT_EQ(write(c.writer, c.ds50), "");
    EXPECT_EQ(last_error(), c.text);
  }
}

TEST(TimeDtg, ReaderTakesEveryLayoutWithAnyDecimals) {
  const double t = at(2024, 1, 5, 12, 3, 7.25);
  struct Case {
    const char* text;
    double ds50;
    // The fractional-day layout keeps 8 decimals, so it is read within 0.5e-8 day.
    double tolerance;  // days
  } cases[] = {
      {"2024/005 1203 07.250", t, 0},
      {"2024/005 1203 07.25", t, 0},
      {"2024/005 1203 07.2500000000", t, 0},
      {"2024/005 1203 07", at(2024, 1, 5, 12, 3, 7.0), 0},
      {"2024/005 1203 07.", at(2024, 1, 5, 12, 3, 7.0), 0},
      {"2024Jan05120307.250", t, 0},
      {"2024JAN05120307.250", t, 0},
      {"2024jAn05120307.25", t, 0},
      {"2024dec31235959.999", at(2024, 12, 31, 23, 59, 59.999), 0},
      {"24005120307.250", t, 0},
      {"24005120307", at(2024, 1, 5, 12, 3, 7.0), 0},
      {"2024/005.50216725", t, 0.5e-8},
      {"2024/005.5", at(2024, 1, 5, 12, 0, 0.0), 0},
      {"2024/005", at(2024, 1, 5, 0, 0, 0.0), 0},
      {"  2024/005 1203 07.250\t ", t, 0},
      {"2024/366 0000 00.000", at(2024, 12, 31, 0, 0, 0.0), 0},
      {"2023/365.99999999", at(2023, 12, 31, 23, 59, 59.999136), 1e-9},
      {"2024/366.5", at(2024, 12, 31, 12, 0, 0.0), 0},
      {"2024Feb29000000", at(2024, 2, 29, 0, 0, 0.0), 0},
      {"56001000000.000", at(2056, 1, 1, 0, 0, 0.0), 0},
      {"57001000000.000", at(1957, 1, 1, 0, 0, 0.0), 0},
      {"00001000000", at(2000, 1, 1, 0, 0, 0.0), 0},
      {"99365235959.999", at(1999, 12, 31, 23, 59, 59.999), 0},
      {"0000/001 0000 00.000", at(0, 1, 1, 0, 0, 0.0), 0},
      {"2024/005 2359 59.9999999", at(2024, 1, 5, 23, 59, 59.9999999), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A zero tolerance demands the exact double.
    if (c.tolerance == 0)
      EXPECT_EQ(DTGToUTC(c.text), c.ds50);
    else
      EXPECT_NEAR(DTGToUTC(c.text), c.ds50, c.tolerance);
  }
}

TEST(TimeDtg, ReaderRefusesTextsOutsideTheLayoutsAndTheirRanges) {
  // Refused: double blanks, missing zero padding, signs, day 0, day 366 of a common year, hour 24,
  // minute or second 60, unknown or short month names, invalid dates, commas, exponents and
  // trailing text.
  const char* unreadable[] = {
      "",
      "   ",
      "garbage",
      "2024-01-05T12:03:07.250",
      "2024/005 1203 07.25x",
      "2024/005  1203 07.250",
      "2024/005 1203 7.250",
      "2024/005 1203 07.2.5",
      "2024/005 1203 +7.250",
      "2024/000 1203 07.250",
      "2023/366 1203 07.250",
      "2024/367 0000 00.000",
      "2024/005 2400 00.000",
      "2024/005 1260 00.000",
      "2024/005 1203 60.000",
      "2024/005 1203 59.99999999999999999",
      "2024Foo05120307.250",
      "2024Ja05120307.250",
      "2023Feb29000000.000",
      "2024Apr31000000.000",
      "2024Jan00000000.000",
      "2024Jan05120307,250",
      "24000120307.250",
      "23366120307.250",
      "2400512030",
      "24005120307.25e1",
      "2023/366.0",
      "2024/367.0",
      "2024/000.99",
      "2024/005.5e1",
      "2024/-05.5",
      "2024/005.50216725 extra",
  };
  for (const char* text : unreadable) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(std::isnan(DTGToUTC(text)));
    EXPECT_EQ(last_error(), std::string("DTGToUTC: unrecognised date-time group '") + text + "'");
  }
  // A null pointer also gives NaN.
  EXPECT_TRUE(std::isnan(DTGToUTC(nullptr)));
}

TEST(TimeDtg, InjectedFailuresGiveEmptyTextAndNaN) {
  ASSERT_EQ(DiagFailNextCall("UTCToDTG19"), 0);
  EXPECT_EQ(write(UTCToDTG19, 27033.5), "");
  EXPECT_EQ(last_error(), "UTCToDTG19: injected failure");
  // The injected failure covered only the previous call, so the same instant now writes normally.
  EXPECT_EQ(write(UTCToDTG19, 27033.5), "2024Jan05120000.000");
  ASSERT_EQ(DiagFailNextCall("DTGToUTC"), 0);
  EXPECT_TRUE(std::isnan(DTGToUTC("24005120000.000")));
  EXPECT_EQ(DTGToUTC("24005120000.000"), 27033.5);
}

// What a writer prints reads back to the written precision, over many instants.
TEST(TimeDtg, WrittenGroupsReadBack) {
  // 2558.123 is early 1957 and the loop ends before 38000, inside 2054, so every instant fits the
  // two-digit layout too.
  for (double ds50 = 2558.123456789; ds50 < 38000.0; ds50 += 97.318754) {
    SCOPED_TRACE(ds50);
    // Three-decimal seconds round within half a millisecond, expressed in days, plus slack for the
    // double arithmetic.
    EXPECT_NEAR(DTGToUTC(write(UTCToDTG20, ds50).c_str()), ds50, 0.5e-3 / 86400 + 1e-11);
    EXPECT_NEAR(DTGToUTC(write(UTCToDTG19, ds50).c_str()), ds50, 0.5e-3 / 86400 + 1e-11);
    EXPECT_NEAR(DTGToUTC(write(UTCToDTG17, ds50).c_str()), ds50, 0.5e-8 + 1e-11);
    EXPECT_NEAR(DTGToUTC(write(UTCToDTG15, ds50).c_str()), ds50, 0.5e-3 / 86400 + 1e-11);
  }
}

}  // namespace
