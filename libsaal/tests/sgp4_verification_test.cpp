// The public SGP4 verification set: every case of SGP4-VER.TLE over its listed span against the
// reference driver's output tcppver.out, both read from the installed `sgp4` package.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "saal/Sgp4Prop.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

// Where the reference stops, with the package's own expected codes; (satellite, occurrence) keys
// because 20413 appears twice.
struct ExpectedFailure {
  // Grid time in minutes from epoch at which the reference run stops for this case; every earlier
  // grid time is compared.
  double tsince;
  // Error code expected in the library's failure text at that time, read back through
  // sgp4_error_code.
  int code;
};
// Keyed by satellite number and its zero-based occurrence in the case file, so the second case of
// 20413 has occurrence 1 and the first has none listed.
const std::map<std::pair<int, int>, ExpectedFailure> kReferenceFailures = {
    {{22312, 0}, {494.2028672, 1}}, {{28350, 0}, {1560.0, 1}}, {{28872, 0}, {55.0, 6}},
    {{29141, 0}, {440.0, 6}},       {{33333, 0}, {25.0, 4}},   {{33334, 0}, {0.0, 3}},
    {{20413, 1}, {1844345.0, 6}},
};

// Writes the shortest text that reads back to the same double; std::to_chars does not terminate
// the buffer, so the string is built from the returned end pointer.
std::string text_of(double value) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

class Sgp4Verification : public DirectMemoryAccessMode {};

// Cases and reference blocks are paired by position, so both files must list the satellites in the
// same order.
TEST_F(Sgp4Verification, EveryCaseMatchesTheReferenceDriverAndFailsWhereItFails) {
  const auto dir = reference_data::sgp4_package_dir();
  REQUIRE_REFERENCE_FILE(dir / "SGP4-VER.TLE");
  REQUIRE_REFERENCE_FILE(dir / "tcppver.out");
  const auto cases = verification_cases(dir);
  const auto blocks = reference_blocks(dir);
  ASSERT_EQ(cases.size(), 33u);
  ASSERT_EQ(blocks.size(), cases.size());

  double worst_position = 0.0;
  double worst_velocity = 0.0;
  int compared = 0;
  int failures_seen = 0;
  std::map<int, int> occurrences;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const VerificationCase& c = cases[n];
    const ReferenceBlock& block = blocks[n];
    // Post-increment: the first case of a satellite gets occurrence 0, matching the keys of
    // kReferenceFailures.
    const int occurrence = occurrences[c.satellite]++;
    SCOPED_TRACE("satellite " + std::to_string(c.satellite) + " case " + std::to_string(n));
    ASSERT_EQ(block.satellite, c.satellite);

    const std::vector<double> times = driver_times(c);
    const auto expected = kReferenceFailures.find({c.satellite, occurrence});
    std::size_t compare_count = times.size();
    if (expected != kReferenceFailures.end()) {
      const auto at = std::find(times.begin(), times.end(), expected->second.tsince);
      ASSERT_NE(at, times.end()) << "the listed failure time is not on the driver's grid";
      // Only grid times before the failure are compared: a failure at the third grid time gives
      // compare_count 2.
      compare_count = static_cast<std::size_t>(at - times.begin());
      // A set failing at once still gets one (meaningless) line in the reference.
      ASSERT_EQ(block.rows.size(), std::max<std::size_t>(compare_count, 1));
    } else {
      // With no listed failure the reference has exactly one row per grid time.
      ASSERT_EQ(block.rows.size(), times.size());
    }

    Registration sat(c.line1, c.line2);
    for (std::size_t k = 0; k < compare_count; ++k) {
      double out[64];
      ASSERT_EQ(Sgp4PropAll(sat.key(), 0, times[k], out), 0) << "tsince " << times[k] << ": " << last_error();
      const auto& row = block.rows[k];
      // The row's first column must be the same grid time, so rows and times cannot drift out of
      // step.
      ASSERT_NEAR(row[0], times[k], 5e-9);
      for (int axis = 0; axis < 3; ++axis) {
        // Output slots 2 to 4 hold position and 5 to 7 velocity; tolerances are 1e-6 km and 1e-9
        // km/s.
        EXPECT_NEAR(out[2 + axis], row[1 + axis], 1e-6) << "tsince " << times[k];
        EXPECT_NEAR(out[5 + axis], row[4 + axis], 1e-9) << "tsince " << times[k];
        worst_position = std::max(worst_position, std::abs(out[2 + axis] - row[1 + axis]));
        worst_velocity = std::max(worst_velocity, std::abs(out[5 + axis] - row[4 + axis]));
      }
      ++compared;
    }
    if (expected != kReferenceFailures.end()) {
      double out[64];
      // The 7.0 fill shows that a failing call leaves every output slot unwritten.
      std::fill(std::begin(out), std::end(out), 7.0);
      EXPECT_EQ(Sgp4PropAll(sat.key(), 0, expected->second.tsince, out), 1);
      EXPECT_EQ(sgp4_error_code(last_error()), expected->second.code) << last_error();
      EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](double v) { return v == 7.0; }));
      ++failures_seen;
    }
  }
  // Each of the seven listed failures must be reached, so a renumbered or reordered case file is
  // caught.
  EXPECT_EQ(failures_seen, 7);
  // Every reference line was compared but the one written for the set that fails at once.
  std::size_t rows = 0;
  for (const ReferenceBlock& block : blocks) rows += block.rows.size();
  // The case failing at tsince 0 has compare_count 0 but a one-row block, hence rows - 1.
  EXPECT_EQ(static_cast<std::size_t>(compared), rows - 1);
  // The worst differences are recorded as test properties, so precision can be followed even while
  // within tolerance.
  RecordProperty("worst_position_difference_km", text_of(worst_position));
  RecordProperty("worst_velocity_difference_km_s", text_of(worst_velocity));
}

// The figures the format description quotes for satellite 00005 at epoch.
TEST_F(Sgp4Verification, SatelliteFiveAtEpochThroughTheDayCountCall) {
  const std::string l1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
  const std::string l2 = with_checksum("2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667");
  Registration sat(l1, l2);
  const Parsed p = parse(l1, l2);
  double pos[3] = {0, 0, 0};
  double vel[3] = {0, 0, 0};
  // xa[1] is passed as the day count, so propagation happens at the set's epoch; 0 means success.
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), p.xa[1], pos, vel), 0) << last_error();
  const double r[3] = {7022.46529266, -1400.08296755, 0.03995155};
  const double v[3] = {1.893841015, 6.405893759, 4.534807250};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(pos[k], r[k], 1e-8);
    EXPECT_NEAR(vel[k], v[k], 1e-9);
  }
}

}  // namespace
