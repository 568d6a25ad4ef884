// TleLinesToArray: slots and text field of good sets, and every kind of refusal with its text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "saal/TimeFunc.h"
#include "tle_test_support.hpp"

namespace {

using tle_test::kIss1;
using tle_test::kIss2;
using tle_test::parse;
using tle_test::with_checksum;
using tle_test::with_columns;

// Slots per the worked set: 0 satellite number, 1 epoch as a day count, 2 and 3 the mean-motion
// derivatives, 4 B*, 5 type digit, 6 element-set number, 20-25 the line-2 elements in column
// order, 26 revolution number.
TEST(TleReader, WorkedExampleFillsTheDocumentedSlots) {
  // parse returns the status, the 64 slots, the text field and the error text.
  const auto p = parse(kIss1, kIss2);
  ASSERT_EQ(p.status, 0) << p.error;
  EXPECT_EQ(p.xa[0], 25544.0);
  // The epoch is computed from a year and a day, so it is compared within a few ulps; the other
  // fields match literals written as the same decimal text, so they must be exact.
  EXPECT_DOUBLE_EQ(p.xa[1], 21448.51782528);
  EXPECT_EQ(p.xa[2], -0.00002182);
  EXPECT_EQ(p.xa[3], 0.0);
  // The B* field '-11606-4' has an assumed point before the mantissa: -0.11606 x 10^-4 =
  // -1.1606e-5.
  EXPECT_EQ(p.xa[4], -1.1606e-5);
  EXPECT_EQ(p.xa[5], 0.0);
  EXPECT_EQ(p.xa[6], 292.0);
  EXPECT_EQ(p.xa[20], 51.6416);
  EXPECT_EQ(p.xa[21], 247.4627);
  EXPECT_EQ(p.xa[22], 0.0006703);
  EXPECT_EQ(p.xa[23], 130.5360);
  EXPECT_EQ(p.xa[24], 325.0288);
  EXPECT_EQ(p.xa[25], 15.72125391);
  EXPECT_EQ(p.xa[26], 56353.0);
  EXPECT_EQ(p.xa[7], -1.0);  // " 00000-0": the zero exponent's sign
  EXPECT_EQ(p.xa[8], 0.0);   // "-11606-4" has no zero exponent
  // A sample of the slots the reader does not fill must come back zero.
  for (int slot : {9, 19, 27, 31, 32, 38, 63}) EXPECT_EQ(p.xa[slot], 0.0) << slot;
  // Classification, designator columns as they are, four blanks: 13 bytes.
  EXPECT_EQ(p.xs, "U98067A      ");
}

TEST(TleReader, AgreesWithTheSgp4PackageOnRealAndVerificationSets) {
  const auto sets = tle_test::oracle_sets();
  // Requiring more than 50 sets stops an empty or cut fixture from passing vacuously.
  ASSERT_GT(sets.size(), 50u);
  for (const auto& s : sets) {
    SCOPED_TRACE(s.line1);
    const auto p = parse(s.line1, s.line2);
    ASSERT_EQ(p.status, 0) << p.error;
    const auto& v = s.values;
    // Type 4 sends the two line-1 exponent fields to slots 38 and 32, while the reference values
    // keep them at indices 3 and 4.
    const bool xp = p.xa[5] == 4.0;
    EXPECT_EQ(p.xa[0], v[0]);
    EXPECT_NEAR(p.xa[1], v[1], 2e-9);  // the package builds its epoch through hours and minutes
    EXPECT_NEAR(p.xa[2], v[2], 1e-15 + 1e-12 * std::fabs(v[2]));
    // The 1e-20 floor covers second derivatives that are zero or nearly so, where a purely
    // relative bound would be too tight.
    EXPECT_NEAR(p.xa[xp ? 38 : 3], v[3], 1e-20 + 1e-12 * std::fabs(v[3]));
    EXPECT_NEAR(p.xa[xp ? 32 : 4], v[4], 1e-15 * std::fabs(v[4]));  // the package's B* is off by an ulp at times
    EXPECT_NEAR(p.xa[20], v[5], 1e-12);
    EXPECT_NEAR(p.xa[21], v[6], 1e-12);
    EXPECT_EQ(p.xa[22], v[7]);
    EXPECT_NEAR(p.xa[23], v[8], 1e-12);
    EXPECT_NEAR(p.xa[24], v[9], 1e-12);
    EXPECT_NEAR(p.xa[25], v[10], 1e-13);
    EXPECT_EQ(p.xa[6], v[11]);
    EXPECT_EQ(p.xa[26], v[12]);
    // Whatever the set, the text field is 13 bytes: classification, designator columns, four
    // blanks.
    EXPECT_EQ(p.xs.size(), 13u);
  }
}

TEST(TleReader, Alpha5NumbersDecodeOnBothLines) {
  struct Case {
    const char* field;
    double number;
  };
  for (const Case& c : {Case{"A0000", 100000}, Case{"A5544", 105544}, Case{"H9999", 179999}, Case{"J0000", 180000},
                        Case{"P1234", 231234}, Case{"T0000", 270000}, Case{"Z9999", 339999}}) {
    // The same field goes at column 3 of both lines, since the reader refuses numbers that differ
    // between lines; each edited line is then re-summed.
    const auto p = parse(with_checksum(with_columns(kIss1, 3, c.field)), with_checksum(with_columns(kIss2, 3, c.field)));
    ASSERT_EQ(p.status, 0) << c.field << ": " << p.error;
    EXPECT_EQ(p.xa[0], c.number) << c.field;
  }
  // Leading blanks and leading zeros name the same satellite.
  const auto padded = parse(with_checksum(with_columns(kIss1, 3, "  544")), with_checksum(with_columns(kIss2, 3, "00544")));
  ASSERT_EQ(padded.status, 0) << padded.error;
  EXPECT_EQ(padded.xa[0], 544.0);
}

TEST(TleReader, ColumnsAfterSixtyNineAndLineEndsAreIgnored) {
  // Bytes past column 69, including non-ASCII and a tab, are not refused, though the same bytes
  // inside columns 1-69 are.
  const auto p = parse(kIss1 + "\r\n", kIss2 + "     0.00      4320.0 \xC3\xA9 \t 360.00\n");
  ASSERT_EQ(p.status, 0) << p.error;
  EXPECT_EQ(p.xa[26], 56353.0);
  const auto lf = parse(kIss1 + "\n", kIss2 + "\r");
  EXPECT_EQ(lf.status, 0) << lf.error;
  // Without checksum digits nothing is checked; short lines are padded with blanks.
  const auto unchecked = parse(kIss1.substr(0, 68), kIss2.substr(0, 68));
  EXPECT_EQ(unchecked.status, 0) << unchecked.error;
  EXPECT_EQ(unchecked.xa[26], 56353.0);
}

TEST(TleReader, TypeDigitDecidesWhereTheLineOneFieldsGo) {
  // Type 4: agom in 45-52, B-term in 54-61; slots 3 and 4 stay 0.
  const auto xp = parse(with_checksum(with_columns(with_columns(kIss1, 45, " 12345-5 -24680-3"), 63, "4")), kIss2);
  ASSERT_EQ(xp.status, 0) << xp.error;
  EXPECT_EQ(xp.xa[5], 4.0);
  EXPECT_EQ(xp.xa[2], -0.00002182);
  // ' 12345-5' reads as 0.12345e-5 and '-24680-3' as -0.2468e-3.
  EXPECT_EQ(xp.xa[38], 1.2345e-6);
  EXPECT_EQ(xp.xa[32], -2.468e-4);
  EXPECT_EQ(xp.xa[3], 0.0);
  EXPECT_EQ(xp.xa[4], 0.0);
  // Type 6 keeps the classic slots (B-term in 2, agom in 4); 2 likewise; blank reads as 0.
  for (const char* digit : {"6", "2", " "}) {
    const auto p = parse(with_checksum(with_columns(kIss1, 45, " 12345-5 -24680-3")), kIss2);
    const auto typed = parse(with_checksum(with_columns(with_columns(kIss1, 45, " 12345-5 -24680-3"), 63, digit)), kIss2);
    ASSERT_EQ(typed.status, 0) << typed.error;
    EXPECT_EQ(typed.xa[5], digit[0] == ' ' ? 0.0 : digit[0] - '0');
    EXPECT_EQ(typed.xa[3], 1.2345e-6);
    EXPECT_EQ(typed.xa[4], -2.468e-4);
    EXPECT_EQ(typed.xa[32], 0.0);
    EXPECT_EQ(typed.xa[38], 0.0);
    EXPECT_EQ(p.xa[4], typed.xa[4]);
  }
}

// The sign of a zero exponent goes to slot 7 (columns 45-52) or 8 (54-61), whatever the type puts
// in the field: -1 for "-0", +1 for "+0", 0 for any other exponent and for a blank sign.
TEST(TleReader, ExponentFieldsReadSignsAndBlankExponentSigns) {
  struct Case {
    const char* field;
    double value;
    double zero_exponent_sign;
  };
  for (const Case& c : {Case{" 00000-0", 0.0, -1}, Case{" 00000+0", 0.0, 1}, Case{"-11606-4", -1.1606e-5, 0},
                        Case{"+12345-5", 1.2345e-6, 0}, Case{" 13519-0", 0.13519, -1}, Case{" 13519 0", 0.13519, 0},
                        Case{"-13519+0", -0.13519, 1}, Case{" 00000-5", 0.0, 0}, Case{" 99999+9", 99999e4, 0},
                        Case{" 10000-9", 1e-10, 0}}) {
    // For type 4 the values move to slots 32 and 38, but the zero-exponent sign stays in slot 8 or
    // 7.
    for (const char* type : {"0", "4"}) {
      SCOPED_TRACE(std::string(c.field) + " type " + type);
      const bool xp = type[0] == '4';
      // Writing the field at column 54 tests the B* columns; writing it at 45, below, tests the
      // second-derivative columns.
      const auto b_star = parse(with_checksum(with_columns(with_columns(kIss1, 54, c.field), 63, type)), kIss2);
      ASSERT_EQ(b_star.status, 0) << b_star.error;
      EXPECT_EQ(b_star.xa[xp ? 32 : 4], c.value);
      EXPECT_EQ(b_star.xa[8], c.zero_exponent_sign);
      const auto second = parse(with_checksum(with_columns(with_columns(kIss1, 45, c.field), 63, type)), kIss2);
      ASSERT_EQ(second.status, 0) << second.error;
      EXPECT_EQ(second.xa[xp ? 38 : 3], c.value);
      EXPECT_EQ(second.xa[7], c.zero_exponent_sign);
      EXPECT_EQ(second.xa[8], 0.0);  // the worked example's B* "-11606-4"
    }
  }
}

TEST(TleReader, EpochUsesThePivotYearAndTheWholeLastDay) {
  struct Case {
    const char* field;
    double ds50;
  };
  // Day counts: 1957-01-01 2558, 1999-12-31 18262, 2000-01-01 18263, 2020-12-31 25933, 2057-01-01 39083.
  for (const Case& c : {Case{"57001.00000000", 2558.0}, Case{"00001.00000000", 18263.0},
                        Case{"99365.50000000", 18262.5}, Case{"56366.99999999", 39082.99999999},
                        Case{"20366.25000000", 25933.25}}) {
    // Column 19 starts the two-digit year, followed by the day of year with its fraction.
    const auto p = parse(with_checksum(with_columns(kIss1, 19, c.field)), kIss2);
    ASSERT_EQ(p.status, 0) << c.field << ": " << p.error;
    // '56366.99999999' is day 366 of leap year 2056, just before 2057-01-01's count of 39083.
    EXPECT_DOUBLE_EQ(p.xa[1], c.ds50) << c.field;
  }
}

// The epoch columns read as the library's calendar functions say, for every public set.
TEST(TleReader, EpochMatchesTheCalendarFunctions) {
  for (const auto& s : tle_test::oracle_sets()) {
    const auto p = parse(s.line1, s.line2);
    ASSERT_EQ(p.status, 0) << p.error;
    // Zero-based offset 18 is columns 19-20, the year; offset 20 for 12 bytes is the day, columns
    // 21-32.
    const int two_digits = static_cast<int>(tle_test::number_in(s.line1.substr(18, 2)));
    // Pivot: 57-99 mean 19xx, 00-56 mean 20xx.
    const int year = two_digits < 57 ? 2000 + two_digits : 1900 + two_digits;
    const double day = tle_test::number_in(s.line1.substr(20, 12));
    // Exact equality: the reader must give the same bits as YrDaysToUTC for the same year and day.
    EXPECT_EQ(p.xa[1], YrDaysToUTC(year, day)) << s.line1;
    int32_t back_year = 0;
    double back_day = 0.0;
    // The reverse conversion must return the same year, and the day within 1e-11.
    UTCToYrDays(p.xa[1], &back_year, &back_day);
    EXPECT_EQ(back_year, year) << s.line1;
    EXPECT_NEAR(back_day, day, 1e-11) << s.line1;
  }
}

// One refused pair: a label, the two lines, and the exact last-error text expected.
struct Refusal {
  const char* what;
  std::string line1, line2, text;
};

TEST(TleReader, RefusalsNameLineColumnsAndField) {
  const std::string l1 = kIss1.substr(0, 68), l2 = kIss2.substr(0, 68);  // no checksums to trip over
  // Points at fixed columns are checked apart from the number, so a mean motion of ' 1572125391'
  // is refused at column 55 rather than as a bad mean motion.
  const std::string P = "TleLinesToArray: ";
  const std::vector<Refusal> cases = {
      {"checksum line 1", with_columns(kIss1, 69, "4"), kIss2, P + "line 1 column 69: checksum 4, computed 7"},
      {"checksum line 2", kIss1, with_columns(kIss2, 69, "0"), P + "line 2 column 69: checksum 0, computed 7"},
      {"checksum not a digit", kIss1, with_columns(kIss2, 69, "x"), P + "line 2 column 69: checksum is not a digit 'x'"},
      {"swapped lines", kIss2, kIss1, P + "line 1 column 1: line number is not 1 '2'"},
      {"empty line 2", kIss1, "", P + "line 2 column 1: line number is not 2 ' '"},
      {"satellite numbers differ", l1, with_columns(l2, 3, "25545"),
       P + "line 2 columns 3-7: satellite number differs from line 1's '25544' '25545'"},
      {"Alpha-5 against digits", with_columns(l1, 3, "A5544"), l2,
       P + "line 2 columns 3-7: satellite number differs from line 1's 'A5544' '25544'"},
      {"non-ASCII byte", with_columns(l1, 25, "\xC3\xA9"), l2, P + "line 1 column 25: byte 0xC3 is not printable ASCII"},
      {"tab", l1, with_columns(l2, 8, "\t"), P + "line 2 column 8: byte 0x09 is not printable ASCII"},
      {"short line 1", l1.substr(0, 52), l2, P + "line 1 columns 54-61: the line ends at column 52, before the B*"},
      {"short line 2", l1, l2.substr(0, 26), P + "line 2 columns 27-33: the line ends at column 26, before the eccentricity"},
      {"line 2 cut inside the mean motion", l1, l2.substr(0, 56),
       P + "line 2 columns 53-63: the line ends at column 56, inside the mean motion '15.7'"},
      {"line 1 cut inside the element-set number", l1.substr(0, 66), l2,
       P + "line 1 columns 65-68: the line ends at column 66, inside the element-set number ' 2'"},
      {"blank satellite number", with_columns(l1, 3, "     "), l2, P + "line 1 columns 3-7: satellite number is blank '     '"},
      {"blank epoch", with_columns(l1, 19, "              "), l2, P + "line 1 columns 19-32: epoch is blank '              '"},
      {"blank first derivative", with_columns(l1, 34, "          "), l2,
       P + "line 1 columns 34-43: first derivative of mean motion is blank '          '"},
      {"blank second derivative", with_columns(l1, 45, "        "), l2,
       P + "line 1 columns 45-52: second derivative of mean motion is blank '        '"},
      {"blank inclination", l1, with_columns(l2, 9, "        "), P + "line 2 columns 9-16: inclination is blank '        '"},
      {"blank mean motion", l1, with_columns(l2, 53, "           "),
       P + "line 2 columns 53-63: mean motion is blank '           '"},
      {"blank in column 9", with_columns(l1, 9, "x"), l2, P + "line 1 column 9: expected a blank 'x'"},
      {"blank in column 64", with_columns(l1, 64, "1"), l2, P + "line 1 column 64: expected a blank '1'"},
      {"blank in column 52", l1, with_columns(l2, 52, "1"), P + "line 2 column 52: expected a blank '1'"},
      {"point in column 24", with_columns(l1, 24, ","), l2, P + "line 1 column 24: expected '.' ','"},
      {"point in column 35", with_columns(l1, 34, " 0.0002182"), l2, P + "line 1 column 35: expected '.' '0'"},
      {"point in column 38", l1, with_columns(l2, 35, "1305.360"), P + "line 2 column 38: expected '.' '5'"},
      {"exponent sign", with_columns(l1, 54, "-11606*4"), l2, P + "line 1 columns 54-61: bad B* '-11606*4'"},
      {"exponent digit", with_columns(l1, 54, "-11606-x"), l2, P + "line 1 columns 54-61: bad B* '-11606-x'"},
      {"mantissa blank", with_columns(l1, 45, " 0000 -0"), l2,
       P + "line 1 columns 45-52: bad second derivative of mean motion ' 0000 -0'"},
      {"mantissa sign", with_columns(l1, 45, "*00000-0"), l2,
       P + "line 1 columns 45-52: bad second derivative of mean motion '*00000-0'"},
      {"type 4 names", with_columns(with_columns(l1, 45, "x12345-5"), 63, "4"), l2,
       P + "line 1 columns 45-52: bad agom 'x12345-5'"},
      {"epoch year", with_columns(l1, 19, " 8"), l2, P + "line 1 columns 19-20: bad epoch year ' 8'"},
      {"epoch day syntax", with_columns(l1, 21, "2a4"), l2, P + "line 1 columns 21-32: bad epoch day '2a4.51782528'"},
      {"epoch day 0", with_columns(l1, 19, "08000.50000000"), l2,
       P + "line 1 columns 21-32: epoch day outside [1, 367) '000.50000000'"},
      {"epoch day past a leap year", with_columns(l1, 19, "08367.00000000"), l2,
       P + "line 1 columns 21-32: epoch day outside [1, 367) '367.00000000'"},
      {"epoch day past a common year", with_columns(l1, 19, "07366.00000000"), l2,
       P + "line 1 columns 21-32: epoch day outside [1, 366) '366.00000000'"},
      {"first derivative digits", with_columns(l1, 34, "-.0000218x"), l2,
       P + "line 1 columns 34-43: bad first derivative of mean motion '-.0000218x'"},
      {"inclination above 180", l1, with_columns(l2, 9, "180.0001"),
       P + "line 2 columns 9-16: inclination outside [0, 180] '180.0001'"},
      {"inclination negative", l1, with_columns(l2, 9, "-51.6416"),
       P + "line 2 columns 9-16: inclination outside [0, 180] '-51.6416'"},
      {"mean motion zero", l1, with_columns(l2, 53, " 0.00000000"),
       P + "line 2 columns 53-63: mean motion is not positive ' 0.00000000'"},
      {"mean motion negative", l1, with_columns(l2, 53, "-1.00000000"),
       P + "line 2 columns 53-63: mean motion is not positive '-1.00000000'"},
      {"mean motion without point", l1, with_columns(l2, 53, " 1572125391"), P + "line 2 column 55: expected '.' '5'"},
      {"mean motion point moved", l1, with_columns(l2, 53, "1414.354700"), P + "line 2 column 55: expected '.' '1'"},
      {"mean motion with two points", l1, with_columns(l2, 53, "15.7212.391"),
       P + "line 2 columns 53-63: bad mean motion '15.7212.391'"},
      {"digit in the first derivative's sign column", with_columns(l1, 34, "1.00001534"), l2,
       P + "line 1 column 34: expected a sign or a blank before the first derivative of mean motion '1'"},
      {"digit in the B-term's sign column", with_columns(with_columns(l1, 34, "2.00001534"), 63, "6"), l2,
       P + "line 1 column 34: expected a sign or a blank before the B-term '2'"},
      {"type digit", with_columns(l1, 63, "3"), l2, P + "line 1 column 63: element-set type is not 0, 2, 4 or 6 '3'"},
      {"satellite number inner blank", with_columns(l1, 3, "25 44"), l2, P + "line 1 columns 3-7: bad satellite number '25 44'"},
      {"Alpha-5 letter I", with_columns(l1, 3, "I5544"), l2, P + "line 1 columns 3-7: bad satellite number 'I5544'"},
      {"Alpha-5 lower case", with_columns(l1, 3, "a5544"), l2, P + "line 1 columns 3-7: bad satellite number 'a5544'"},
      {"eccentricity letter", l1, with_columns(l2, 27, "000670x"), P + "line 2 columns 27-33: bad eccentricity '000670x'"},
      {"eccentricity sign", l1, with_columns(l2, 27, "-000670"), P + "line 2 columns 27-33: bad eccentricity '-000670'"},
      {"mean anomaly inner blank", l1, with_columns(l2, 44, "3 5.0288"), P + "line 2 columns 44-51: bad mean anomaly '3 5.0288'"},
      {"node sign twice", l1, with_columns(l2, 18, "+-7.4627"),
       P + "line 2 columns 18-25: bad right ascension of the node '+-7.4627'"},
      {"element-set number", with_columns(l1, 65, " 2x2"), l2, P + "line 1 columns 65-68: bad element-set number ' 2x2'"},
      {"revolution number", l1, with_columns(l2, 64, "5635-"), P + "line 2 columns 64-68: bad revolution number '5635-'"},
  };
  for (const Refusal& c : cases) {
    double xa[64];
    // A sentinel in every slot shows whether any slot was written before the refusal was found.
    std::fill(std::begin(xa), std::end(xa), 7.0);
    // xs starts non-empty, so the test sees that a refusal clears it even while keeping the
    // numbers.
    char xs[513] = "untouched";
    // Refusal returns 1, where success returns 0.
    EXPECT_EQ(TleLinesToArray(c.line1.c_str(), c.line2.c_str(), xa, xs), 1) << c.what;
    EXPECT_EQ(tle_test::last_error(), c.text) << c.what;
    EXPECT_STREQ(xs, "") << c.what;
    for (double v : xa) ASSERT_EQ(v, 7.0) << c.what << ": numbers must stay as the caller left them";
  }
}

TEST(TleReader, InjectedFailureClearsTheTextAndKeepsTheNumbers) {
  ASSERT_EQ(DiagFailNextCall("TleLinesToArray"), 0);
  // Only slot 0 is 3.0; the rest are zero.
  double xa[64] = {3.0};
  char xs[513] = "x";
  // The injected failure refuses even these valid lines, with the same return and cleared text as
  // a real refusal.
  EXPECT_EQ(TleLinesToArray(kIss1.c_str(), kIss2.c_str(), xa, xs), 1);
  EXPECT_EQ(tle_test::last_error(), "TleLinesToArray: injected failure");
  EXPECT_STREQ(xs, "");
  EXPECT_EQ(xa[0], 3.0);
  // The injection covers one call only: the next one parses the same lines.
  EXPECT_EQ(TleLinesToArray(kIss1.c_str(), kIss2.c_str(), xa, xs), 0);
}

}  // namespace
