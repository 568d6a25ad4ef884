// TleGPArrayToLines: lines in == lines out for public sets, the rounding rules of each column, and
// failures that leave both lines empty.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "reference_data.hpp"
#include "tle_test_support.hpp"

namespace {

using tle_test::kIss1;
using tle_test::kIss2;
using tle_test::parse;
using tle_test::print;
using tle_test::with_checksum;
using tle_test::with_columns;

// The one difference the public sets show: a blank type column prints as `0` (set 11801). The
// checksum is the computed one (three verification sets carry wrong ones on purpose). Everything
// else, zero exponents written "-0" or "+0" included, must come back byte for byte.
std::string as_reprinted(std::string line) {
  line = line.substr(0, 69);
  if (line[0] == '1' && line[62] == ' ') line[62] = '0';
  return with_checksum(line);
}

std::array<double, 64> slots_of(const std::string& l1, const std::string& l2) {
  const auto p = parse(l1, l2);
  EXPECT_EQ(p.status, 0) << p.error;
  return p.xa;
}

TEST(TleWriter, PublicSetsReprintAsRead) {
  const auto sets = tle_test::oracle_sets();
  ASSERT_GT(sets.size(), 50u);
  int unchanged = 0;
  for (const auto& s : sets) {
    const auto p = parse(s.line1, s.line2);
    ASSERT_EQ(p.status, 0) << p.error;
    const auto out = print(p.xa, p.xs);
    ASSERT_EQ(out.status, 0) << s.line1 << ": " << out.error;
    EXPECT_EQ(out.line1, as_reprinted(s.line1));
    EXPECT_EQ(out.line2, as_reprinted(s.line2));
    unchanged += out.line1 == s.line1 && out.line2 == s.line2;
  }
  // The blank type column is rare; nearly every set must come back untouched.
  EXPECT_GE(unchanged, static_cast<int>(sets.size()) - 1);
}

// The package's own verification file, as shipped: CRLF, comments, start/stop/step after column 69
// and three sets with wrong checksums on purpose.
TEST(TleWriter, VerificationFileReadsAndReprints) {
  const std::filesystem::path path = reference_data::sgp4_package_dir() / "SGP4-VER.TLE";
  REQUIRE_REFERENCE_FILE(path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> ones, twos;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("1 ", 0) == 0) ones.push_back(line + "\n");
    if (line.rfind("2 ", 0) == 0) twos.push_back(line + "\n");
  }
  ASSERT_EQ(ones.size(), 33u);
  ASSERT_EQ(twos.size(), 33u);
  const std::map<std::string, std::string> bad_checksums = {
      {"33333", "TleLinesToArray: line 1 column 69: checksum 4, computed 2"},
      {"33334", "TleLinesToArray: line 1 column 69: checksum 9, computed 6"},
      {"33335", "TleLinesToArray: line 1 column 69: checksum 0, computed 3"},
  };
  for (std::size_t i = 0; i < ones.size(); ++i) {
    const std::string number = ones[i].substr(2, 5);
    SCOPED_TRACE(number);
    auto p = parse(ones[i], twos[i]);
    if (const auto bad = bad_checksums.find(number); bad != bad_checksums.end()) {
      EXPECT_EQ(p.status, 1);
      EXPECT_EQ(p.error, bad->second);
      p = parse(with_checksum(ones[i]), with_checksum(twos[i]));
    }
    ASSERT_EQ(p.status, 0) << p.error;
    const auto out = print(p.xa, p.xs);
    ASSERT_EQ(out.status, 0) << out.error;
    EXPECT_EQ(out.line1, as_reprinted(ones[i]));
    EXPECT_EQ(out.line2, as_reprinted(twos[i]));
  }
}

// A valid type-0 array to vary one slot at a time, with no zero exponent sign of its own: the
// writer picks the forms.
std::array<double, 64> iss_slots() {
  auto xa = slots_of(kIss1, kIss2);
  xa[7] = xa[8] = 0.0;
  return xa;
}

std::string field(const std::string& line, int first, int last) {
  return line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

struct Column {
  int slot;
  double value;
  int line, first, last;
  const char* text;
};

TEST(TleWriter, ColumnsRoundAsTheFormatSays) {
  const std::vector<Column> cases = {
      // Satellite numbers: digits, then Alpha-5.
      {0, 5, 1, 3, 7, "00005"}, {0, 99999, 1, 3, 7, "99999"}, {0, 100000, 2, 3, 7, "A0000"},
      {0, 179999, 1, 3, 7, "H9999"}, {0, 180000, 1, 3, 7, "J0000"}, {0, 270000, 2, 3, 7, "T0000"},
      {0, 339999, 1, 3, 7, "Z9999"},
      // First derivative: sign or blank, point, eight digits; half to even on the binary value.
      {2, 0.0, 1, 34, 43, " .00000000"}, {2, -0.0, 1, 34, 43, "-.00000000"}, {2, 0.999999994, 1, 34, 43, " .99999999"},
      {2, -0.000000004, 1, 34, 43, "-.00000000"}, {2, 0.00000001, 1, 34, 43, " .00000001"},
      // Exponent fields: zero forms, normalisation after rounding, half to even on exact halves.
      {3, 0.0, 1, 45, 52, " 00000-0"}, {4, 0.0, 1, 54, 61, " 00000+0"}, {4, -0.0, 1, 54, 61, " 00000+0"},
      {4, 9.9e-11, 1, 54, 61, " 00000+0"}, {4, 1e-10, 1, 54, 61, " 10000-9"}, {4, 0.13519, 1, 54, 61, " 13519+0"},
      {4, -1.1606e-5, 1, 54, 61, "-11606-4"}, {3, 1.2345e-6, 1, 45, 52, " 12345-5"},
      {4, 99999.5, 1, 54, 61, " 10000+6"}, {4, 12345.5, 1, 54, 61, " 12346+5"}, {4, 12344.5, 1, 54, 61, " 12344+5"},
      {4, 9.99996e-4, 1, 54, 61, " 10000-2"}, {4, 9.9999e8, 1, 54, 61, " 99999+9"}, {3, -0.5, 1, 45, 52, "-50000+0"},
      // Angles: %8.4f, reduced to [0, 360), 360.0000 written as 0.0000.
      {20, 0.0, 2, 9, 16, "  0.0000"}, {20, -0.0, 2, 9, 16, "  0.0000"}, {20, 180.00004, 2, 9, 16, "180.0000"},
      {20, 98.56665, 2, 9, 16, " 98.5666"}, {21, -90.0, 2, 18, 25, "270.0000"}, {21, 720.5, 2, 18, 25, "  0.5000"},
      {21, 359.99996, 2, 18, 25, "  0.0000"}, {23, -1e-9, 2, 35, 42, "  0.0000"}, {24, -0.0, 2, 44, 51, "  0.0000"},
      {24, 1e6 + 0.25, 2, 44, 51, "280.2500"},
      // Eccentricity: %07d of round(e * 1e7).
      {22, 0.0, 2, 27, 33, "0000000"}, {22, 0.99999994, 2, 27, 33, "9999999"}, {22, 0.00000004, 2, 27, 33, "0000000"},
      {22, 0.1859667, 2, 27, 33, "1859667"},
      // Mean motion: %11.8f.
      {25, 1.00271723, 2, 53, 63, " 1.00271723"}, {25, 99.999999994, 2, 53, 63, "99.99999999"},
      {25, 0.000000005, 2, 53, 63, " 0.00000001"},
      // Counters: %4d and %5d.
      {6, 0, 1, 65, 68, "   0"}, {6, 9999, 1, 65, 68, "9999"}, {26, 0, 2, 64, 68, "    0"}, {26, 99999, 2, 64, 68, "99999"},
  };
  for (const Column& c : cases) {
    auto xa = iss_slots();
    xa[c.slot] = c.value;
    const auto out = print(xa, "U98067A");
    ASSERT_EQ(out.status, 0) << c.slot << " " << c.value << ": " << out.error;
    EXPECT_EQ(field(c.line == 1 ? out.line1 : out.line2, c.first, c.last), c.text) << "slot " << c.slot << " " << c.value;
    // Every printed pair reads back.
    const auto back = parse(out.line1, out.line2);
    EXPECT_EQ(back.status, 0) << back.error;
  }
}

struct ZeroExponent {
  int slot;
  double value;
  int sign_slot;
  double sign;
  int first;
  const char* text;
};

// A read sign decides the exponent sign whenever the printed exponent is 0, also after rounding;
// other exponents ignore it.
TEST(TleWriter, ZeroExponentsTakeTheSignTheSetWasReadWith) {
  const std::vector<ZeroExponent> cases = {
      {3, 0.0, 7, -1, 45, " 00000-0"},       {3, 0.0, 7, 1, 45, " 00000+0"},
      {3, 0.0, 7, 0, 45, " 00000-0"},        {4, 0.0, 8, -1, 54, " 00000-0"},
      {4, 0.0, 8, 1, 54, " 00000+0"},        {4, 0.0, 8, 0, 54, " 00000+0"},
      {4, 0.13519, 8, -1, 54, " 13519-0"},   {4, -0.13519, 8, 1, 54, "-13519+0"},
      {4, 0.13519, 8, 0, 54, " 13519+0"},    {3, 0.5, 7, -1, 45, " 50000-0"},
      {4, 0.0999999, 8, -1, 54, " 10000-0"},  // rounds up into exponent 0
      {4, 0.13519, 7, -1, 54, " 13519+0"},   // the other field's sign
      {4, -1.1606e-5, 8, -1, 54, "-11606-4"}, {4, 1234.5, 8, -1, 54, " 12345+4"},
      {4, 1e-11, 8, -1, 54, " 00000-0"},     // written as zero
  };
  for (const ZeroExponent& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " sign slot " + std::to_string(c.sign_slot) + " " + std::to_string(c.sign));
    auto xa = iss_slots();
    xa[c.slot] = c.value;
    xa[c.sign_slot] = c.sign;
    const auto out = print(xa, "U98067A");
    ASSERT_EQ(out.status, 0) << out.error;
    EXPECT_EQ(field(out.line1, c.first, c.first + 7), c.text);
    // What was printed reads back with the sign that printed it.
    const auto back = parse(out.line1, out.line2);
    ASSERT_EQ(back.status, 0) << back.error;
    const double read_sign = c.text[7] != '0' ? 0.0 : c.text[6] == '-' ? -1.0 : 1.0;
    EXPECT_EQ(back.xa[c.first == 45 ? 7 : 8], read_sign);
  }
  // Type 4 puts agom and the B-term in the same columns, and the same signs apply.
  auto xp = iss_slots();
  xp[5] = 4;
  xp[38] = 0.0;
  xp[32] = 0.25;
  xp[7] = 1;
  xp[8] = -1;
  EXPECT_EQ(field(print(xp, "U98067A").line1, 45, 61), " 00000+0  25000-0");
}

TEST(TleWriter, EpochRoundsTheDayFirstAndRollsIntoTheNextYear) {
  struct Case {
    double ds50;
    const char* text;
  };
  // Day counts: 1957-01-01 2558, 2021-01-01 25934 (2020 is a leap year), 2008-01-01 21185.
  const std::vector<Case> cases = {
      {2558.0, "57001.00000000"},
      {21448.51782528, "08264.51782528"},
      {25934.0 - 4e-9, "21001.00000000"},  // day 366.999999996 of 2020 rounds to 367
      {25934.0 - 6e-9, "20366.99999999"},
      {21185.0 - 1e-9, "08001.00000000"},  // 2007 is not a leap year: day 365.999999999 rolls
      {39083.0 - 1e-6, "56366.99999900"},
  };
  for (const Case& c : cases) {
    auto xa = iss_slots();
    xa[1] = c.ds50;
    const auto out = print(xa, "U98067A");
    ASSERT_EQ(out.status, 0) << c.ds50 << ": " << out.error;
    EXPECT_EQ(field(out.line1, 19, 32), c.text) << c.ds50;
  }
}

struct Unwritable {
  int slot;
  double value;
  const char* text;
};

TEST(TleWriter, FailuresLeaveBothLinesEmptyAndNameTheField) {
  const double nan = std::nan("");
  const std::string P = "TleGPArrayToLines: ";
  const std::vector<Unwritable> cases = {
      {0, 340000, "satellite number 340000 cannot be written (columns 3-7)"},
      {0, -1, "satellite number -1 cannot be written (columns 3-7)"},
      {0, 25544.5, "satellite number 25544.5 cannot be written (columns 3-7)"},
      {1, 2557.5, "epoch 2557.5 cannot be written (columns 19-32)"},  // 1956
      {1, 39083.0 - 4e-9, "epoch 39082.999999996 cannot be written (columns 19-32)"},  // rolls into 2057
      {1, INFINITY, "epoch inf cannot be written (columns 19-32)"},
      {1, 1e300, "epoch 1e+300 cannot be written (columns 19-32)"},
      {2, 0.999999995, "first derivative of mean motion 0.999999995 cannot be written (columns 34-43)"},
      {2, -1.5, "first derivative of mean motion -1.5 cannot be written (columns 34-43)"},
      {3, 9.99995e8 * 1.0000001, "second derivative of mean motion 999995099.9995 cannot be written (columns 45-52)"},
      {4, nan, "B* nan cannot be written (columns 54-61)"},
      {4, 1e9, "B* 1e+09 cannot be written (columns 54-61)"},
      {5, 3, "element-set type 3 cannot be written (column 63)"},
      {5, 0.5, "element-set type 0.5 cannot be written (column 63)"},
      {6, 10000, "element-set number 10000 cannot be written (columns 65-68)"},
      {6, 2.5, "element-set number 2.5 cannot be written (columns 65-68)"},
      {20, 180.00006, "inclination 180.00006 cannot be written (columns 9-16)"},
      {20, -0.001, "inclination -0.001 cannot be written (columns 9-16)"},
      {21, nan, "right ascension of the node nan cannot be written (columns 18-25)"},
      {23, -INFINITY, "argument of perigee -inf cannot be written (columns 35-42)"},
      {24, INFINITY, "mean anomaly inf cannot be written (columns 44-51)"},
      {22, 0.99999995, "eccentricity 0.99999995 cannot be written (columns 27-33)"},
      {22, -0.0001, "eccentricity -1e-04 cannot be written (columns 27-33)"},
      {25, 0.000000004, "mean motion 4e-09 cannot be written (columns 53-63)"},
      {25, 99.999999996, "mean motion 99.999999996 cannot be written (columns 53-63)"},
      {25, -15.0, "mean motion -15 cannot be written (columns 53-63)"},
      {26, 100000, "revolution number 1e+05 cannot be written (columns 64-68)"},
      {7, 0.5, "zero exponent sign 0.5 cannot be written (column 51)"},
      {8, nan, "zero exponent sign nan cannot be written (column 60)"},
      {8, -2, "zero exponent sign -2 cannot be written (column 60)"},
  };
  for (const Unwritable& c : cases) {
    auto xa = iss_slots();
    xa[c.slot] = c.value;
    const auto out = print(xa, "U98067A");
    EXPECT_EQ(out.status, 1) << c.text;
    EXPECT_EQ(out.line1, "") << c.text;
    EXPECT_EQ(out.line2, "") << c.text;
    EXPECT_EQ(out.error, P + c.text);
  }
  const auto xa = iss_slots();
  EXPECT_EQ(print(xa, "").error, P + "classification '' cannot be written (column 8)");
  EXPECT_EQ(print(xa, "\x80X").error, P + "classification byte 0x80 cannot be written (column 8)");
  EXPECT_EQ(print(xa, "U123456789").error, P + "designator '123456789' cannot be written (columns 10-17)");
  EXPECT_EQ(print(xa, "U98\t67A").error, P + "designator '98\t67A' cannot be written (columns 10-17)");

  ASSERT_EQ(DiagFailNextCall("TleGPArrayToLines"), 0);
  const auto injected = print(xa, "U98067A");
  EXPECT_EQ(injected.status, 1);
  EXPECT_EQ(injected.line1, "");
  EXPECT_EQ(injected.line2, "");
  EXPECT_EQ(injected.error, "TleGPArrayToLines: injected failure");
}

TEST(TleWriter, TextFieldMayBeShortAndTypesPlaceTheirFields) {
  auto xa = iss_slots();
  // Only the classification: the designator columns are blank.
  const auto bare = print(xa, "C");
  ASSERT_EQ(bare.status, 0) << bare.error;
  EXPECT_EQ(field(bare.line1, 8, 18), "C          ");
  // Trailing blanks of a 13-byte field are not part of the designator.
  EXPECT_EQ(print(xa, "S12345ABC    ").line1.substr(7, 10), "S 12345ABC");

  // Type 4 prints agom (38) and B-term (32), whatever slots 3 and 4 hold.
  xa[5] = 4;
  xa[3] = 0.5;
  xa[4] = 0.25;
  xa[38] = 1.2345e-6;
  xa[32] = -2.468e-4;
  const auto xp = print(xa, "U98067A");
  ASSERT_EQ(xp.status, 0) << xp.error;
  EXPECT_EQ(field(xp.line1, 45, 63), " 12345-5 -24680-3 4");
  const auto back = parse(xp.line1, xp.line2);
  ASSERT_EQ(back.status, 0) << back.error;
  EXPECT_EQ(back.xa[38], 1.2345e-6);
  EXPECT_EQ(back.xa[32], -2.468e-4);
  EXPECT_EQ(back.xa[3], 0.0);
  EXPECT_EQ(back.xa[4], 0.0);

  // Type 6 prints the classic slots and its digit.
  xa[5] = 6;
  const auto osc = print(xa, "U98067A");
  ASSERT_EQ(osc.status, 0) << osc.error;
  EXPECT_EQ(field(osc.line1, 45, 63), " 50000+0  25000+0 6");
}

// Random sets inside the writable ranges print, read back, and agree to the printed precision.
TEST(TleWriter, RandomSetsReadBackWithinThePrintedPrecision) {
  std::mt19937_64 rng(20240105);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto signed_exponent_value = [&] {
    const double magnitude = std::pow(10.0, uniform(-9.5, 3.0));
    return rng() % 2 ? magnitude : -magnitude;
  };
  for (int i = 0; i < 3000; ++i) {
    std::array<double, 64> xa{};
    xa[0] = static_cast<double>(rng() % 340000);
    xa[1] = uniform(2558.0, 39083.0);
    xa[2] = uniform(-0.99, 0.99);
    xa[5] = std::array<double, 4>{0, 2, 4, 6}[rng() % 4];
    const bool xp = xa[5] == 4;
    xa[xp ? 38 : 3] = signed_exponent_value();
    xa[xp ? 32 : 4] = signed_exponent_value();
    xa[6] = static_cast<double>(rng() % 10000);
    xa[20] = uniform(0.0, 180.0);
    xa[21] = uniform(-720.0, 720.0);
    xa[22] = uniform(0.0, 0.9999);
    xa[23] = uniform(0.0, 360.0);
    xa[24] = uniform(-1e4, 1e4);
    xa[25] = uniform(0.01, 99.9);
    xa[26] = static_cast<double>(rng() % 100000);
    const auto out = print(xa, "U20001ABC");
    ASSERT_EQ(out.status, 0) << out.error;
    ASSERT_EQ(out.line1.size(), 69u);
    ASSERT_EQ(out.line2.size(), 69u);
    const auto back = parse(out.line1, out.line2);
    ASSERT_EQ(back.status, 0) << back.error << "\n" << out.line1 << "\n" << out.line2;
    auto angle_gap = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); };
    EXPECT_EQ(back.xa[0], xa[0]);
    EXPECT_LE(std::fabs(back.xa[1] - xa[1]), 0.5e-8 + 1e-11);
    EXPECT_LE(std::fabs(back.xa[2] - xa[2]), 0.5e-8 + 1e-16);
    for (int slot : {xp ? 38 : 3, xp ? 32 : 4}) {
      const double tolerance = std::fabs(xa[slot]) < 1e-10 ? 1e-10 : std::fabs(xa[slot]) * 0.5e-4 * 1.0001;
      EXPECT_LE(std::fabs(back.xa[slot] - xa[slot]), tolerance) << out.line1;
    }
    EXPECT_EQ(back.xa[5], xa[5]);
    EXPECT_EQ(back.xa[6], xa[6]);
    EXPECT_LE(std::fabs(back.xa[20] - xa[20]), 0.5e-4 + 1e-12);
    for (int slot : {21, 23, 24}) EXPECT_LE(angle_gap(back.xa[slot], xa[slot]), 0.5e-4 + 1e-9);
    EXPECT_LE(std::fabs(back.xa[22] - xa[22]), 0.5e-7 + 1e-15);
    EXPECT_LE(std::fabs(back.xa[25] - xa[25]), 0.5e-8 + 1e-14);
    EXPECT_EQ(back.xa[26], xa[26]);
    EXPECT_EQ(back.xs, "U20001ABC    ");
    // Printing what was read gives the same lines again.
    const auto again = print(back.xa, back.xs);
    EXPECT_EQ(again.line1, out.line1);
    EXPECT_EQ(again.line2, out.line2);
  }
}

}  // namespace
