/*
 * Tests the loader for time-constants text files and how a loaded table feeds the UTC, TAI, ET and
 * UT1 conversions and the Earth-fixed frame rotation. A table holds LEAP rows, giving the TAI-UTC
 * offset from a date on, and UT1 rows with UT1-UTC and optionally two polar motion values; without
 * LEAP rows the built-in steps apply. Tests load through TConLoadFile, which returns 0 on success
 * and 1 with a line-numbered reason in last_error, and check that a failed load keeps the previous
 * table whole. The fixture base class supplies the table state each test starts from, and a
 * threaded test has readers convert while loads replace the table.
 */
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "saal/AstroFunc.h"
#include "time_test_support.hpp"

namespace {

using timetest::fixture;
using timetest::kSecond;
using timetest::last_error;
using timetest::scratch_file;

// Taken while the library loads, before any test could load a file.
const int32_t g_loaded_before_any_test = IsTConFileLoaded();

// Day count for a UTC calendar instant, with time of day defaulting to midnight.
double at(int year, int month, int day, int hour = 0, int minute = 0, double second = 0.0) {
  return TimeComps2ToUTC(year, month, day, hour, minute, second);
}

// Offset of a converted time in seconds: UTCToTAI returning t + 40/86400 gives 40.0.
double offset_seconds(double (*convert)(double), double t) { return (convert(t) - t) * 86400.0; }

class TimeConstantsFile : public timetest::WithTimeConstants {};

TEST_F(TimeConstantsFile, LoadedFlagIsSetOnlyByALoad) {
  // The flag read while the library loaded stays 0; the fixture's load sets it to 1.
  EXPECT_EQ(g_loaded_before_any_test, 0);
  EXPECT_EQ(IsTConFileLoaded(), 1);
}

// The published steps in the fixture and ERFA's built-in table are independent sources.
TEST_F(TimeConstantsFile, ListedLeapSecondsAgreeWithTheBuiltInOnes) {
  std::vector<double> instants;
  for (int year = 1960; year <= 2040; ++year)
    for (int month = 1; month <= 12; ++month) {
      // Each month is sampled at its first instant, one microsecond before it and mid-month, so
      // both sides of every possible step are covered.
      instants.push_back(at(year, month, 1));
      instants.push_back(at(year, month, 1) - 1e-6);
      instants.push_back(at(year, month, 15, 7, 30, 0.0));
    }
  std::vector<double> built_in;
  for (double t : instants) built_in.push_back(UTCToTAI(t));
  // Results from before the load are kept first, so loading the listed steps must change no
  // converted value.
  ASSERT_EQ(TConLoadFile(fixture("time_constants_leap_seconds.txt").c_str()), 0) << last_error();
  for (std::size_t i = 0; i < instants.size(); ++i) EXPECT_EQ(UTCToTAI(instants[i]), built_in[i]) << instants[i];
}

TEST_F(TimeConstantsFile, LeapRowsApplyFromTheirFirstDateOn) {
  ASSERT_EQ(TConLoadFile(scratch_file("LEAP 2020-01-01 40\nLEAP 2030-01-01 41\n").c_str()), 0) << last_error();
  const double step = at(2020, 1, 1);
  // Before the first LEAP row the built-in steps still apply.
  EXPECT_NEAR(offset_seconds(UTCToTAI, step - 1e-6), 37.0, 1e-5);  // built in before the first row
  EXPECT_NEAR(offset_seconds(UTCToTAI, step), 40.0, 1e-5);
  EXPECT_NEAR(offset_seconds(UTCToTAI, at(2029, 12, 31, 23, 59, 59.0)), 40.0, 1e-5);
  EXPECT_NEAR(offset_seconds(UTCToTAI, at(2030, 1, 1)), 41.0, 1e-5);
  // UTCToET adds 32.184 s to the TAI offset.
  EXPECT_NEAR(offset_seconds(UTCToET, at(2040, 1, 1)), 41.0 + 32.184, 1e-5);
  // 1965 also falls before the loaded rows; its built-in offset is fractional, hence the 2e-6 s
  // tolerance.
  EXPECT_NEAR(offset_seconds(UTCToTAI, at(1965, 6, 15, 6, 0, 0.0)), 3.854294, 2e-6);
  // Three inserted seconds: all of them map to the step instant.
  for (double s : {37.0, 38.5, 39.99}) EXPECT_EQ(TAIToUTC(step + s * kSecond), step) << s;
  // Past the inserted seconds TAI-UTC is 40 s, so TAI 40.5 s after the step is UTC 0.5 s after it.
  EXPECT_NEAR(TAIToUTC(step + 40.5 * kSecond), step + 0.5 * kSecond, 1e-11);
}

// Rows around the leap second at the end of 2016; UT1 - TAI is what runs linearly between them.
TEST_F(TimeConstantsFile, Ut1IsInterpolatedWithoutLeapSecondJumps) {
  // The fixture's rows hold UT1-UTC values on both sides of the step at day 24473.
  ASSERT_EQ(TConLoadFile(fixture("time_constants_2016_leap.txt").c_str()), 0) << last_error();
  struct Case {
    double utc;
    double ut1_minus_utc;
  } cases[] = {
      {24472.0, -0.40880},   {24473.0, 0.59090},    {24471.5, -0.40860},  {24472.5, -0.40895},
      {24473.25, 0.590825},  {24000.0, -0.40840},   {24471.0, -0.40840},  {30000.0, 0.59060},
  };
  // 24000.0 and 24471.0 give the same value, and 30000.0 the value of the later rows, so UT1 is
  // held outside the rows.
  for (const Case& c : cases) EXPECT_NEAR(offset_seconds(UTCToUT1, c.utc), c.ut1_minus_utc, 2e-6) << c.utc;

  // As a function of the UTC count UT1 jumps by the inserted second; as a function of TAI it runs on.
  const double step = 24473.0;
  // UT1 just before the step, plus the 1e-9 day elapsed, still falls a whole second short of UT1
  // at the step.
  EXPECT_NEAR((UTCToUT1(step) - UTCToUT1(step - 1e-9) - 1e-9) * 86400.0, 1.0, 1e-5);
  double previous = TAIToUT1(step + 30.0 * kSecond);
  // TAI is stepped by 0.125 s across the inserted second, and UT1 must move by the same 0.125 s
  // each time, showing no jump.
  for (double s = 30.125; s <= 40.0; s += 0.125) {
    const double ut1 = TAIToUT1(step + s * kSecond);
    EXPECT_NEAR((ut1 - previous) * 86400.0, 0.125, 1e-5) << s;
    previous = ut1;
  }
  // TAI 37 s after the step is the step instant in UTC, where UT1-UTC is 0.59090 s.
  EXPECT_NEAR((TAIToUT1(step + 37.0 * kSecond) - step) * 86400.0, 0.59090, 2e-6);
}

// Polar motion reaches the frames through the Earth-fixed rotation: r_ECR = eraPom00(x_p, y_p, 0) r_EFG
// with x_p, y_p linear between rows and held at the ends.
TEST_F(TimeConstantsFile, PolarMotionFollowsTheUt1Rows) {
  // Any Earth-fixed position serves; only the rotation applied to it is checked.
  const double r_efg[3] = {6524.834, 6862.875, 6448.296}, v_efg[3] = {4.901327, 5.533756, -1.976341};
  auto expect_polar_motion = [&](double utc, double xp_arcsec, double yp_arcsec) {
    double w[3][3], want[3], r_ecr[3], v_ecr[3], r_in[3] = {r_efg[0], r_efg[1], r_efg[2]};
    // Arcseconds become radians through ERFA_DAS2R; with the third argument 0 the ERFA matrix
    // holds polar motion alone.
    eraPom00(xp_arcsec * ERFA_DAS2R, yp_arcsec * ERFA_DAS2R, 0.0, w);
    eraRxp(w, r_in, want);
    EFGToECRTime(utc, r_efg, v_efg, r_ecr, v_ecr);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r_ecr[i], want[i], 1e-9) << utc << " axis " << i;
  };
  // With no rows loaded the polar motion is zero and the rotation is the identity.
  expect_polar_motion(24472.5, 0.0, 0.0);  // the neutral table has none
  ASSERT_EQ(TConLoadFile(fixture("time_constants_2016_leap.txt").c_str()), 0) << last_error();
  // Expected values are linear between rows; 20000.0 and 30000.0 lie outside the rows and take the
  // end values.
  expect_polar_motion(24472.5, 0.0665, 0.2915);
  expect_polar_motion(24473.75, 0.06775, 0.29275);
  expect_polar_motion(20000.0, 0.0650, 0.2900);
  expect_polar_motion(30000.0, 0.0680, 0.2930);
}

TEST_F(TimeConstantsFile, AcceptsTheFormsTheFormatAllows) {
  // Accepted: trailing comments, tabs, CRLF, blank lines, signed exponents, a trailing decimal
  // point, UT1 rows before LEAP rows, UT1 rows of one or three values, and valid multi-byte UTF-8
  // in a comment.
  const char* texts[] = {
      "LEAP 2017-01-01 37 # trailing comment",
      "LEAP\t2017-01-01\t37\r\n",
      "   LEAP   2017-01-01   +3.7e1   \n\n\n",
      "LEAP 2017-01-01 37.\nLEAP 2017-07-01 -1.5E-1",
      "UT1 2024-01-01 0.1\nLEAP 2017-01-01 37\n",
      "UT1 2024-01-01 -0.999999 0 0\nUT1 2024-01-02 0.5 -1e-3 2.5e+0\n",
      "# caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xB0\nUT1 2024-01-01 0",
  };
  for (const char* text : texts) EXPECT_EQ(TConLoadFile(scratch_file(text).c_str()), 0) << text << last_error();
}

// Line numbers count comment and blank lines; dates must strictly increase within each row kind;
// UT1-UTC must be under 1 s in magnitude; numbers refuse a leading point, overflow, inf and nan;
// malformed byte sequences are refused anywhere, comments included.
TEST_F(TimeConstantsFile, RefusesFaultyTextsNamingTheLine) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"LEEP 2017-01-01 37\n", " line 1: unknown keyword 'LEEP'"},
      {"leap 2017-01-01 37\n", " line 1: unknown keyword 'leap'"},
      {"# header\n\n   \nLEAP 2017-13-01 37\n", " line 4: bad date '2017-13-01'"},
      {"LEAP 2017-02-29 37", " line 1: bad date '2017-02-29'"},
      {"LEAP 17-01-01 37", " line 1: bad date '17-01-01'"},
      {"LEAP 2017/01/01 37", " line 1: bad date '2017/01/01'"},
      {"LEAP", " line 1: bad date ''"},
      {"LEAP 2017-01-01 3x7", " line 1: bad number '3x7'"},
      {"LEAP 2017-01-01 .5", " line 1: bad number '.5'"},
      {"LEAP 2017-01-01 1e999", " line 1: bad number '1e999'"},
      {"LEAP 2017-01-01 inf", " line 1: bad number 'inf'"},
      {"LEAP 2017-01-01 nan", " line 1: bad number 'nan'"},
      {"LEAP 2017-01-01 1e", " line 1: bad number '1e'"},
      {"LEAP 2017-01-01 --1", " line 1: bad number '--1'"},
      {"LEAP 2017-01-01\n", " line 1: expected 1 values after the date"},
      {"LEAP 2017-01-01 37 38\n", " line 1: extra field '38'"},
      {"UT1 2024-01-01\n", " line 1: expected 1 or 3 values after the date"},
      {"UT1 2024-01-01 0.1 0.2\n", " line 1: expected 1 or 3 values after the date"},
      {"UT1 2024-01-01 0.1 0.2 0.3 0.4\n", " line 1: extra field '0.4'"},
      {"UT1 2024-01-01 0.1 0.2 y\n", " line 1: bad number 'y'"},
      {"UT1 2024-01-01 0.1 0.2 0.3\nUT1 2024-01-02 0.1\n", " line 2: UT1 rows mix 1 and 3 values"},
      {"UT1 2024-01-01 0.1\nUT1 2024-01-02 0.1 0.2 0.3\n", " line 2: UT1 rows mix 1 and 3 values"},
      {"UT1 2024-01-02 0.1\nUT1 2024-01-01 0.1\n", " line 2: dates must increase (previous 2024-01-02)"},
      {"UT1 2024-01-02 0.1\nUT1 2024-01-02 0.2\n", " line 2: dates must increase (previous 2024-01-02)"},
      {"LEAP 2017-01-01 37\r\nLEAP 2016-01-01 36\r\n", " line 2: dates must increase (previous 2017-01-01)"},
      {"UT1 2024-01-01 1.0\n", " line 1: UT1-UTC '1.0' must be below 1 s in magnitude"},
      {"UT1 2024-01-01 -1.5 0 0\n", " line 1: UT1-UTC '-1.5' must be below 1 s in magnitude"},
      {"LEAP 2017-01-01 37\n\xFF\xFE\n", " line 2: not UTF-8"},
      {"# caf\xE9\nLEAP 2017-01-01 37\n", " line 1: not UTF-8"},
      {"LEAP 2017-01-01 37 # \xC0\x80\n", " line 1: not UTF-8"},
      {"LEAP 2017-01-01 37 # \xED\xA0\x80\n", " line 1: not UTF-8"},
      {"LEAP 2017-01-01 37 # \xF4\x90\x80\x80\n", " line 1: not UTF-8"},
      {"LEAP 2017-01-01 37 # \xE2\x82", " line 1: not UTF-8"},
      {"", ": no LEAP or UT1 rows"},
      {"# only a comment\n\n \t \n", ": no LEAP or UT1 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = scratch_file(c.text);
    EXPECT_EQ(TConLoadFile(path.c_str()), 1);
    // Each reason follows the quoted path, so the message names both file and line.
    EXPECT_EQ(last_error(), "TConLoadFile: '" + path + "'" + c.reason);
  }
}

TEST_F(TimeConstantsFile, RefusesFilesItCannotRead) {
  const std::string missing = ::testing::TempDir() + "no_such_time_constants.txt";
  // The reason ends with the system's text for the open error.
  EXPECT_EQ(TConLoadFile(missing.c_str()), 1);
  EXPECT_EQ(last_error(), "TConLoadFile: cannot open '" + missing + "': No such file or directory");

  const std::string directory = ::testing::TempDir();
  EXPECT_EQ(TConLoadFile(directory.c_str()), 1);
  EXPECT_EQ(last_error(), "TConLoadFile: cannot open '" + directory + "': Is a directory");

  const std::string huge = scratch_file("");
  // One byte past the 64 MiB limit is enough to be refused.
  std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);  // sparse: nothing is written
  EXPECT_EQ(TConLoadFile(huge.c_str()), 1);
  EXPECT_EQ(last_error(), "TConLoadFile: '" + huge + "': larger than 64 MiB");
  std::filesystem::remove(huge);

  EXPECT_EQ(TConLoadFile(nullptr), 1);
  // A null path is reported as an empty path; the system text after it is left unchecked, so only
  // the prefix is compared.
  EXPECT_EQ(last_error().rfind("TConLoadFile: cannot open '': ", 0), 0u) << last_error();
}

TEST_F(TimeConstantsFile, FailedLoadKeepsThePreviousTableAndALoadReplacesItWhole) {
  const double t2031 = at(2031, 1, 1);
  ASSERT_EQ(TConLoadFile(scratch_file("LEAP 2030-01-01 41\nUT1 2024-01-01 0.25\n").c_str()), 0);
  auto expect_table = [&](double leap, double ut1) {
    EXPECT_NEAR(offset_seconds(UTCToTAI, t2031), leap, 1e-5);
    EXPECT_NEAR(offset_seconds(UTCToUT1, 27033.5), ut1, 1e-6);
    EXPECT_EQ(IsTConFileLoaded(), 1);
  };
  // The starting table gives 41 s at 2031 and UT1-UTC 0.25 s.
  expect_table(41.0, 0.25);
  // A parse error after valid rows, a missing file and a directory must all leave the table
  // unchanged; the 50 s and 0.5 s rows of the broken file are never applied.
  for (const std::string& bad :
       {scratch_file("LEAP 2030-01-01 50\nUT1 2024-01-01 0.5\nbroken\n"), std::string("/no/such/file"), ::testing::TempDir()}) {
    EXPECT_EQ(TConLoadFile(bad.c_str()), 1);
    expect_table(41.0, 0.25);
  }
  // An injected failure also leaves the previous table in place.
  ASSERT_EQ(DiagFailNextCall("TConLoadFile"), 0);
  EXPECT_EQ(TConLoadFile(scratch_file("UT1 2024-01-01 -0.5\n").c_str()), 1);
  EXPECT_EQ(last_error(), "TConLoadFile: injected failure");
  expect_table(41.0, 0.25);
  // No LEAP rows now: the built-in steps are back, nothing of the old table is merged in.
  ASSERT_EQ(TConLoadFile(scratch_file("UT1 2024-01-01 -0.5\n").c_str()), 0);
  // 37.0 is the built-in offset at 2031; -0.5 comes from the new UT1 row.
  expect_table(37.0, -0.5);
}

TEST_F(TimeConstantsFile, PathsLongerThanTheTextBufferReachTheFileWhole) {
  std::filesystem::path directory = ::testing::TempDir();
  // Four 200-character components make the path longer than 800 characters.
  for (int i = 0; i < 4; ++i) directory /= std::string(200, static_cast<char>('a' + i));
  std::filesystem::create_directories(directory);
  const std::filesystem::path file = directory / "time_constants.txt";
  std::filesystem::copy_file(scratch_file("LEAP 2030-01-01 41\n"), file, std::filesystem::copy_options::overwrite_existing);
  // The path must exceed 800 characters; the load has to work with the full path.
  ASSERT_GT(file.string().size(), 800u);
  ASSERT_EQ(TConLoadFile(file.c_str()), 0) << last_error();
  EXPECT_NEAR(offset_seconds(UTCToTAI, at(2031, 1, 1)), 41.0, 1e-5);
  // A failure message cuts the path with the whole text at 512 bytes.
  const std::string missing = file.string() + ".missing";
  EXPECT_EQ(TConLoadFile(missing.c_str()), 1);
  // The whole message, prefix included, is cut at 512 bytes, so the expected text is cut the same
  // way.
  EXPECT_EQ(last_error(), ("TConLoadFile: cannot open '" + missing).substr(0, 512));
}

// Readers see one whole table or the other while loads replace it, never a blend or a crash.
TEST_F(TimeConstantsFile, ConversionsRunWhileAnotherThreadLoads) {
  // The two tables differ by 4 s at 2031 and in their UT1-UTC values, so a blend of the two shows
  // as an out-of-set value.
  const std::string first = scratch_file("LEAP 2030-01-01 41\nUT1 2024-01-01 0.25\n");
  const std::string second = scratch_file("LEAP 2030-01-01 45\nUT1 2024-01-01 -0.5\n");
  ASSERT_EQ(TConLoadFile(first.c_str()), 0);
  const double t2031 = at(2031, 1, 1);
  std::atomic<bool> loading{true};
  std::atomic<int> bad_values{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      do {
        const double leap = offset_seconds(UTCToTAI, t2031);
        const double ut1 = offset_seconds(UTCToUT1, 27033.5);
        const double tai = UTCToTAI(t2031);
        // If the table is replaced between the two calls, the difference is the 4 s between the
        // tables.
        const double back = (TAIToUTC(tai) - t2031) * 86400.0;  // 0, or the other table's difference
        const bool leap_ok = std::fabs(leap - 41.0) < 1e-5 || std::fabs(leap - 45.0) < 1e-5;
        const bool ut1_ok = std::fabs(ut1 - 0.25) < 1e-6 || std::fabs(ut1 + 0.5) < 1e-6;
        // back is 0 when one table served both calls, and ±4 s when the load fell between them.
        const bool back_ok = std::fabs(back) < 1e-5 || std::fabs(std::fabs(back) - 4.0) < 1e-5;
        if (!leap_ok || !ut1_ok || !back_ok) bad_values.fetch_add(1);
      } while (loading.load());
    });
  }
  int failed_loads = 0;
  // Loads alternate, second on even i and first on odd; each failure adds its return value of 1.
  for (int i = 0; i < 400; ++i) failed_loads += TConLoadFile((i % 2 ? first : second).c_str());
  loading.store(false);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failed_loads, 0);
  EXPECT_EQ(bad_values.load(), 0);
}

}  // namespace
