// B3 cards read by ObsB3ToCsv and ObsAddFrB3Card: the worked cards, every type, sign form and blank
// field, the time fields, every refusal with the columns it names, and cards printed from known values.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "obs_test_support.hpp"
#include "saal/TimeFunc.h"

namespace {

using obs_test::CardText;
using obs_test::csv_of;
using obs_test::kWorkedType3;
using obs_test::kWorkedType5;
using obs_test::last_error;
using obs_test::slots_of;
using obs_test::worked_header;

// Day 45 of 2023 (14 February) plus 12:34:56.789 as a fraction of a day: 43200 + 2040 + 56.789 =
// 45296.789 s, divided by 86400.
const double kWorkedDs50 = YrDaysToUTC(2023, 45) + (12 * 3600 + 34 * 60 + 56.789) / 86400.0;

// Each card is read both ways. The CSV holds 15 fields: classification, satellite, sensor, time,
// type, elevation, declination, azimuth, right ascension, range, range rate, column-76 code, and
// sensor x, y, z. The array uses the same order, with blank fields read as 0.
TEST(B3Reader, WorkedCardsGiveTheirStatedValues) {
  EXPECT_EQ(csv_of(kWorkedType3).text, "U,25544,211,2023-02-14T12:34:56.789,3,45.1234,,123.4567,,1234.567,-1.23456,,,,");
  EXPECT_EQ(csv_of(kWorkedType5).text, "U,25544,317,2023-02-14T12:34:56.789,5,,-12.3456,,188.73625,,,2,,,");

  const auto type3 = slots_of(kWorkedType3);
  // Slot 3 is copied from the result so that the exact comparison skips the time. The time is
  // checked against kWorkedDs50 with a tolerance just below.
  const std::vector<double> expected3 = {1, 25544, 211, type3[3], 3, 45.1234, 0, 123.4567, 0, 1234.567, -1.23456};
  for (std::size_t i = 0; i < expected3.size(); ++i) EXPECT_EQ(type3[i], expected3[i]) << "slot " << i;
  EXPECT_NEAR(type3[3], kWorkedDs50, 1e-11);
  const auto type5 = slots_of(kWorkedType5);
  EXPECT_EQ(type5[3], type3[3]);
  EXPECT_EQ(type5[6], -12.3456);
  EXPECT_EQ(type5[8], 188.73625);
  EXPECT_EQ(type5[11], 2.0);
  // A type 5 card fills only declination, right ascension and the column-76 code. The angle, range
  // and position slots stay zero.
  for (int slot : {5, 7, 9, 10, 12, 13, 14}) EXPECT_EQ(type5[slot], 0.0) << slot;
  // Slots past the 15 CSV fields are never written for a type 3 card.
  for (int slot = 15; slot < 64; ++slot) EXPECT_EQ(type3[slot], 0.0) << slot;
}

struct TypeCase {
  std::string card;
  std::string csv;
};

// Each type reads its own measurands; the same columns filled with something else are not read.
TEST(B3Reader, EveryTypeReadsItsMeasurandsAndNothingElse) {
  // Columns 24-29 carry four implied decimals (451234 is 45.1234), and columns 31-37 carry the
  // same (1234567 is 123.4567).
  const std::string angles = "451234 1234567";           // columns 24-37
  // The trailing 'O' makes the last digit a negative 6. The right ascension 12h34m56.7s is 15 ×
  // (12 + 34/60 + 56.7/3600) = 180 + 8.5 + 0.23625 = 188.73625 degrees.
  const std::string ra_dec = "12345O 1234567";           // declination -12.3456, RA 12h34m56.7s
  // The CSV shows these in km: 1234567 m is 1234.567, -23456789 is -23456.789 and -1500 is -1.5.
  const std::string position = "  1234567-23456789    -1500";  // columns 47-73: x, y, z in metres
  // The range has a 7-digit mantissa with five implied decimals, scaled by 10 to the power of the
  // digit in column 46. So 1234567 with 2 gives 1234.567, 4216400 with 4 gives 421640, and a blank
  // exponent leaves 12.34567. The range rate has five decimals (0123456 is 1.23456). Columns a
  // type does not use may hold anything, even X or ?.
  const std::vector<TypeCase> cases = {
      {worked_header().at(24, angles).at(39, "12345672").at(48, "0123456").at(75, "0"),
       "U,25544,211,2023-02-14T12:34:56.789,0,,,,,,1.23456,,,,"},
      {worked_header().at(24, angles).at(39, "12345672").at(48, "0123456").at(75, "1"),
       "U,25544,211,2023-02-14T12:34:56.789,1,45.1234,,123.4567,,,,,,,"},
      {worked_header().at(24, angles).at(39, "1234567").at(48, "XXXXXXX").at(75, "2"),
       "U,25544,211,2023-02-14T12:34:56.789,2,45.1234,,123.4567,,12.34567,,,,,"},
      {worked_header().at(24, angles).at(39, "12345673").at(48, "1000000").at(75, "4"),
       "U,25544,211,2023-02-14T12:34:56.789,4,45.1234,,123.4567,,12345.67,10,,,,"},
      {worked_header().at(24, ra_dec).at(75, "52"),
       "U,25544,211,2023-02-14T12:34:56.789,5,,-12.3456,,188.73625,,,2,,,"},
      {worked_header().at(24, "XXXXXX XXXXXXX").at(39, "00070000").at(75, "6").at(76, "?"),
       "U,25544,211,2023-02-14T12:34:56.789,6,,,,,0.07,,,,,"},
      {worked_header().at(24, angles).at(47, position).at(75, "8"),
       "U,25544,211,2023-02-14T12:34:56.789,8,45.1234,,123.4567,,,,,1234.567,-23456.789,-1.5"},
      {worked_header().at(24, angles).at(39, "42164004").at(47, position).at(75, "8"),
       "U,25544,211,2023-02-14T12:34:56.789,8,45.1234,,123.4567,,421640,,,1234.567,-23456.789,-1.5"},
      {worked_header().at(24, ra_dec).at(39, "42164001").at(47, position).at(75, "91"),
       "U,25544,211,2023-02-14T12:34:56.789,9,,-12.3456,,188.73625,421.64,,1,1234.567,-23456.789,-1.5"},
  };
  // SCOPED_TRACE prints the card with any mismatch, so a failing case can be told apart from the
  // others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(csv_of(c.card).text, c.csv);
  }
}

struct SignCase {
  const char* columns_24_29;
  double value;
};

// A leading '-' takes the place of the first digit. A trailing overpunch '{' or A-I is a positive
// last digit 0-9, and '}' or J-R is a negative one. A leading overpunch stands for the tens digit
// in the same way: D is 4 and M is -4, so 'I00000' is 90.
TEST(B3Reader, ElevationAndDeclinationSignForms) {
  const std::vector<SignCase> cases = {
      {"451234", 45.1234}, {"900000", 90.0},    {"-12345", -1.2345},  {"-00001", -0.0001},
      {"12345{", 12.345},  {"12345A", 12.3451}, {"12345I", 12.3459},  {"12345}", -12.345},
      {"12345J", -12.3451}, {"12345O", -12.3456}, {"12345R", -12.3459}, {"{23456", 2.3456},
      {"D23456", 42.3456}, {"}23456", -2.3456}, {"M23456", -42.3456}, {"I00000", 90.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns_24_29);
    // Type 1 reads columns 24-29 into slot 5 as elevation. Type 5 with code 2 reads the same text
    // into slot 6 as declination, so both fields follow one set of sign rules.
    const auto elevation = slots_of(worked_header().at(24, c.columns_24_29).at(31, "1234567").at(75, "1"));
    EXPECT_EQ(elevation[5], c.value);
    const auto declination = slots_of(worked_header().at(24, c.columns_24_29).at(31, "1234567").at(75, "52"));
    EXPECT_EQ(declination[6], c.value);
  }
}

TEST(B3Reader, IdentifiersTimeAndLineEnds) {
  struct Case {
    std::string card;
    std::string csv_start;
  };
  const CardText type1 = worked_header().at(24, "451234 1234567").at(75, "1");
  const std::vector<Case> cases = {
      {CardText(type1).at(1, "C"), "C,25544,211,2023-02-14T12:34:56.789,1,"},
      {CardText(type1).at(1, " "), " ,25544,211,"},
      {CardText(type1).at(2, "   44").at(7, "  9"), "U,44,9,"},
      {CardText(type1).at(2, "A0001"), "U,100001,211,"},
      {CardText(type1).at(2, "Z9999"), "U,339999,211,"},
      {CardText(type1).at(10, "50"), "U,25544,211,2050-02-14T"},   // B3 pivot: 50 is still 2050
      {CardText(type1).at(10, "51"), "U,25544,211,1951-02-14T"},
      {CardText(type1).at(10, "24366235959999"), "U,25544,211,2024-12-31T23:59:59.999,"},
      {CardText(type1).at(10, "00001000000000"), "U,25544,211,2000-01-01T00:00:00.000,"},
      {std::string(type1) + "\r\n", "U,25544,211,2023-02-14T12:34:56.789,1,"},
      {std::string(type1) + "      ", "U,25544,211,2023-02-14T12:34:56.789,1,"},
      {std::string(type1).substr(0, 75), "U,25544,211,2023-02-14T12:34:56.789,1,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto csv = csv_of(c.card);
    ASSERT_EQ(csv.status, 0) << csv.text;
    EXPECT_EQ(csv.text.substr(0, c.csv_start.size()), c.csv_start);
  }
  // In slot 0, S reads as 3 and X as 0, while U reads as 1 above.
  EXPECT_EQ(slots_of(CardText(type1).at(1, "S"))[0], 3.0);
  EXPECT_EQ(slots_of(CardText(type1).at(1, "X"))[0], 0.0);
  EXPECT_NEAR(slots_of(CardText(type1).at(10, "24366235959999"))[3], YrDaysToUTC(2024, 366) + 86399.999 / 86400.0, 1e-11);
  // 1951 day 1 at midnight is 366 because the day count gives 1 January 1950 the value 1 and 1950
  // has 365 days.
  EXPECT_EQ(slots_of(CardText(type1).at(10, "51001000000000"))[3], 366.0);
}

struct RefusalCase {
  std::string card;
  std::string reason;
};

// std::string::replace takes 0-based offsets, so replace(30, ...) changes column 31. The type 9
// card fills sensor x, y and z in columns 47-73 with 1, 2 and 3 so that each can be blanked or
// damaged on its own. 2023 is not a leap year, which puts day 366 out of range. In the range case
// the untouched exponent digit still shows as '2' in the quoted text. Seconds 60000 mean 60.000 s,
// and the right ascension cases put the minutes at 60 or the tenths of seconds at 600.
TEST(B3Reader, RefusalsNameTheColumns) {
  const CardText type3 = CardText().at(1, kWorkedType3);
  const CardText type9 = worked_header().at(24, "451234 1234567").at(47, "        1        2        3").at(75, "91");
  const std::vector<RefusalCase> cases = {
      {std::string(type3).replace(30, 1, "\t"), "not printable ASCII (column 31)"},
      {std::string(type3).replace(4, 1, "\xc3"), "not printable ASCII (column 5)"},
      {std::string(type3) + "  x", "longer than 80 columns (columns 81-83)"},
      {CardText(type3).at(2, "     "), "bad satellite number '     ' (columns 2-6)"},
      {CardText(type3).at(2, "25 44"), "bad satellite number '25 44' (columns 2-6)"},
      {CardText(type3).at(2, "I0001"), "bad satellite number 'I0001' (columns 2-6)"},
      {CardText(type3).at(2, "AA001"), "bad satellite number 'AA001' (columns 2-6)"},
      {CardText(type3).at(7, "21 "), "bad sensor number '21 ' (columns 7-9)"},
      {CardText(type3).at(10, " 3"), "bad year ' 3' (columns 10-11)"},
      {CardText(type3).at(12, "000"), "day of year out of range '000' (columns 12-14)"},
      {CardText(type3).at(10, "23366"), "day of year out of range '366' (columns 12-14)"},
      {CardText(type3).at(15, "24"), "hour out of range '24' (columns 15-16)"},
      {CardText(type3).at(17, "60"), "minute out of range '60' (columns 17-18)"},
      {CardText(type3).at(19, "60000"), "seconds out of range '60000' (columns 19-23)"},
      {CardText(type3).at(19, "5.789"), "bad seconds '5.789' (columns 19-23)"},
      {CardText(type3).at(24, "900001"), "elevation out of range '900001' (columns 24-29)"},
      {CardText(type3).at(24, "-1234O"), "bad elevation '-1234O' (columns 24-29)"},
      {CardText(type3).at(24, "O2345O"), "bad elevation 'O2345O' (columns 24-29)"},
      {CardText(type3).at(24, " 12345"), "bad elevation ' 12345' (columns 24-29)"},
      {CardText(type3).at(24, "45.123"), "bad elevation '45.123' (columns 24-29)"},
      {CardText(type3).at(24, "      "), "missing elevation for type 3 (columns 24-29)"},
      {CardText(type3).at(31, "3600000"), "azimuth out of range '3600000' (columns 31-37)"},
      {CardText(type3).at(31, "       "), "missing azimuth for type 3 (columns 31-37)"},
      {CardText(type3).at(39, "1234 67"), "bad range '1234 672' (columns 39-46)"},
      {CardText(type3).at(46, "-"), "bad range '1234567-' (columns 39-46)"},
      {CardText(type3).at(39, "        "), "missing range for type 3 (columns 39-46)"},
      {CardText(type3).at(48, "+123456"), "bad range rate '+123456' (columns 48-54)"},
      {CardText(type3).at(48, "-12345 "), "bad range rate '-12345 ' (columns 48-54)"},
      {CardText(type3).at(48, "       "), "missing range rate for type 3 (columns 48-54)"},
      {CardText(type3).at(75, "7"), "observation type 7 is not defined (column 75)"},
      {CardText(type3).at(75, " "), "bad observation type ' ' (column 75)"},
      {CardText(type3).at(75, "A"), "bad observation type 'A' (column 75)"},
      {CardText(type3).at(1, ","), "bad classification ',' (column 1)"},  // it would split the CSV line
      {CardText(type9).at(31, "2400000"), "right ascension out of range '2400000' (columns 31-37)"},
      {CardText(type9).at(31, "0060000"), "right ascension out of range '0060000' (columns 31-37)"},
      {CardText(type9).at(31, "0000600"), "right ascension out of range '0000600' (columns 31-37)"},
      {CardText(type9).at(24, "      "), "missing declination for type 9 (columns 24-29)"},
      {CardText(type9).at(56, "         "), "missing sensor y for type 9 (columns 56-64)"},
      {CardText(type9).at(65, "   1-2   "), "bad sensor z '   1-2   ' (columns 65-73)"},
      {CardText(type9).at(47, "        -"), "bad sensor x '        -' (columns 47-55)"},
      {CardText(type9).at(76, " "), "unknown equinox code ' ' (column 76)"},
      {CardText(type9).at(76, "3"), "unknown equinox code '3' (column 76)"},
  };
  // Both entry points must refuse with the same reason, each prefixed with its own name.
  // ObsB3ToCsv returns 1, and ObsAddFrB3Card returns key 0 and sets the last error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    const auto csv = csv_of(c.card);
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.text, "ObsB3ToCsv: B3 " + c.reason);
    EXPECT_EQ(ObsAddFrB3Card(c.card.c_str()), 0);
    EXPECT_EQ(last_error(), "ObsAddFrB3Card: B3 " + c.reason);
  }
}

// The buffer is filled with 'x' so that a refusal can be seen to clear it to an empty string.
TEST(B3Reader, RefusedConversionLeavesAnEmptyText) {
  char out[513];
  std::fill(std::begin(out), std::end(out), 'x');
  EXPECT_EQ(ObsB3ToCsv("U", out), 1);
  EXPECT_EQ(out[0], '\0');
  // A null card is refused with the blank satellite reason for columns 2-6, the same reason a
  // blank-padded short card gives.
  EXPECT_EQ(ObsB3ToCsv(nullptr, out), 1);
  EXPECT_EQ(last_error(), "ObsB3ToCsv: B3 bad satellite number '     ' (columns 2-6)");
}

// Cards printed from known values read back those values to the card's precision.
TEST(B3Reader, PrintedValuesReadBack) {
  // The fixed seed makes all 300 trials repeat exactly.
  std::mt19937_64 rng(20230214);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  // Zero-pads to width. The value must already fit in width digits.
  auto digits = [](int64_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
  };
  for (int trial = 0; trial < 300; ++trial) {
    // The upper bounds sit just below the next integer, so truncation gives sensor 0-999, year
    // 1951-2050 (the pivot's whole span), day 1-365 and 0-86399999 ms.
    const int sensor = static_cast<int>(uniform(0, 999.999));
    const int year = 1951 + static_cast<int>(uniform(0, 99.999));
    const int day = 1 + static_cast<int>(uniform(0, 364.999));
    const int64_t ms_of_day = static_cast<int64_t>(uniform(0, 86399999.999));
    const double elevation = uniform(-90, 90);
    const double azimuth = uniform(0, 359.9999);
    const double range_km = uniform(100, 99999);
    const double range_rate = uniform(-9.99999, 9.99999);

    // The elevation is scaled to four decimals. For example, -12.3456 gives el = 123456, whose
    // trailing overpunch "}JKLMNOPQR"[6] makes "12345O".
    const int64_t el = std::llround(std::fabs(elevation) * 1e4);
    // Negative elevations alternate between the '-' form (small values) and a trailing overpunch.
    std::string el_text = digits(el, 6);
    if (elevation < 0) {
      // The '-' form leaves only five digits, so it is used only below 10 degrees (el < 100000),
      // and only on even trials.
      if (el < 100000 && trial % 2 == 0) el_text = "-" + digits(el, 5);
      else el_text.back() = "}JKLMNOPQR"[el % 10];
    }
    // Exponent 3 keeps ranges of 1000 km or more inside seven digits. For example, 54321.123 km
    // becomes 5432112 and reads back to within 0.5e-5 × 1e3 = 0.005 km.
    const int exponent = range_km >= 1000 ? 3 : 2;
    const int64_t mantissa = std::llround(range_km * 1e5 / std::pow(10.0, exponent));
    const int64_t rr = std::llround(std::fabs(range_rate) * 1e5);
    // A negative rate gives up one digit to '-'. Its magnitude stays below 999999, so six digits
    // always suffice.
    const std::string rr_text = range_rate < 0 ? "-" + digits(rr, 6) : digits(rr, 7);
    // "U00005" sets the classification and satellite 5. Columns 19-23 hold the seconds in
    // milliseconds as five digits.
    const CardText card = CardText()
                              .at(1, "U00005")
                              .at(7, digits(sensor, 3))
                              .at(10, digits(year % 100, 2) + digits(day, 3))
                              .at(15, digits(ms_of_day / 3600000, 2) + digits(ms_of_day / 60000 % 60, 2) +
                                          digits(ms_of_day % 60000, 5))
                              .at(24, el_text)
                              .at(31, digits(std::llround(azimuth * 1e4), 7))
                              .at(39, digits(mantissa, 7) + std::to_string(exponent))
                              .at(48, rr_text)
                              .at(75, "3");
    SCOPED_TRACE(std::string(card));
    const auto slots = slots_of(card);
    // The type slot is asserted first, so a refused card stops the trial and shows its reason.
    ASSERT_EQ(slots[4], 3.0) << last_error();
    EXPECT_EQ(slots[2], sensor);
    EXPECT_NEAR(slots[3], YrDaysToUTC(year, day) + static_cast<double>(ms_of_day) / 86400000.0, 1e-10);
    // Each tolerance is half a unit of the last printed digit, plus a little slack for floating
    // rounding.
    EXPECT_NEAR(slots[5], elevation, 0.5e-4 + 1e-12);
    EXPECT_NEAR(slots[7], azimuth, 0.5e-4 + 1e-12);
    EXPECT_NEAR(slots[9], range_km, 0.5e-5 * std::pow(10.0, exponent) + 1e-9);
    EXPECT_NEAR(slots[10], range_rate, 0.5e-5 + 1e-12);
  }
}

// A right ascension printed as hours, minutes and tenths of seconds reads back in degrees.
TEST(B3Reader, PrintedRightAscensionReadsBack) {
  // There are 864000 tenths of seconds in 24 h, and the step of 997 reaches many hour, minute and
  // second mixes. One degree is 4 minutes, or 2400 tenths, so 12h (432000 tenths) is 180 degrees.
  for (int64_t tenths = 0; tenths < 864000; tenths += 997) {
    const int64_t h = tenths / 36000, m = tenths / 600 % 60, s = tenths % 600;
    char text[8];
    std::snprintf(text, sizeof text, "%02lld%02lld%03lld", static_cast<long long>(h), static_cast<long long>(m),
                  static_cast<long long>(s));
    const auto slots = slots_of(worked_header().at(24, "000000").at(31, text).at(75, "51"));
    ASSERT_EQ(slots[4], 5.0) << text << " " << last_error();
    EXPECT_NEAR(slots[8], static_cast<double>(tenths) / 2400.0, 1e-12) << text;
  }
}

}  // namespace
