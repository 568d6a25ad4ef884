// The batch entry point against the one-time call: every verification case and sample set, over a
// week around epoch and the case's own span, in a scrambled order, all keys in one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "saal/Sgp4Prop.h"
#include "saal/Tle.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

class Sgp4Batch : public DirectMemoryAccessMode {};

std::vector<std::pair<std::string, std::string>> sample_sets() {
  const auto repo = std::filesystem::path(LIBSAAL_TEST_DATA).parent_path().parent_path().parent_path();
  std::vector<std::pair<std::string, std::string>> sets;
  std::string line1;
  for (const std::string& line : read_lines(repo / "examples" / "data" / "sample_tles.txt")) {
    if (line.rfind("1 ", 0) == 0) line1 = line;
    if (line.rfind("2 ", 0) == 0) sets.emplace_back(line1, line);
  }
  return sets;
}

// A registration and its epoch (ds50 UTC).
struct Registered {
  Parsed parsed;
  Registration registration;
  Registered(const std::string& line1, const std::string& line2)
      : parsed(parse(with_checksum(line1.substr(0, 68)), with_checksum(line2.substr(0, 68)))),
        registration(parsed) {}
  int64_t key() const { return registration.key(); }
  double epoch() const { return parsed.xa[1]; }
};

// A batch row against the one-time call's: the same error code (any code past the published
// ones, 7 and 8, carries none in its text), NaN where it failed, else the worst differences so far.
struct RowComparison {
  double worst_position = 0.0;
  double worst_velocity = 0.0;
  int failed_rows = 0;

  void compare(int code, int32_t error, const double* row, const std::array<double, 6>& expected,
               const std::string& where) {
    if (code < 0) EXPECT_GE(error, 7) << where;
    else ASSERT_EQ(error, code) << where;
    if (code != 0) {
      EXPECT_TRUE(std::isnan(row[0])) << where;
      ++failed_rows;
      return;
    }
    for (int k = 0; k < 3; ++k) {
      worst_position = std::max(worst_position, std::abs(row[k] - expected[k]));
      worst_velocity = std::max(worst_velocity, std::abs(row[3 + k] - expected[3 + k]));
    }
  }
};

const char* kIss1 = "1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998";
const char* kIss2 = "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487";

TEST_F(Sgp4Batch, EqualsTheOneTimeCallForEveryVerificationAndSampleSet) {
  const auto dir = reference_data::sgp4_package_dir();
  REQUIRE_REFERENCE_FILE(dir / "SGP4-VER.TLE");
  std::vector<std::unique_ptr<Registered>> registrations;
  std::vector<std::vector<double>> spans;  // minutes since epoch of each set's own span
  for (const VerificationCase& c : verification_cases(dir)) {
    registrations.push_back(std::make_unique<Registered>(c.line1, c.line2));
    spans.push_back(driver_times(c));
  }
  const auto samples = sample_sets();
  ASSERT_GE(samples.size(), 20u);
  for (const auto& [line1, line2] : samples) {
    registrations.push_back(std::make_unique<Registered>(line1, line2));
    spans.emplace_back();
  }

  // Each set alone at its span plus a week around epoch, shuffled: the carried resonance walk
  // must not depend on the order.
  std::mt19937 rng(20261215);
  RowComparison rows;
  for (std::size_t s = 0; s < registrations.size(); ++s) {
    const int64_t key = registrations[s]->key();
    const double epoch = registrations[s]->epoch();
    std::vector<double> ds50;
    for (double t : spans[s]) ds50.push_back(epoch + t / 1440.0);
    for (double t = -1440.0; t <= 7.0 * 1440.0; t += 7.3) ds50.push_back(epoch + t / 1440.0);
    std::shuffle(ds50.begin(), ds50.end(), rng);
    const auto n = static_cast<int32_t>(ds50.size());
    std::vector<double> pos_vel(6 * ds50.size());
    std::vector<int32_t> errors(ds50.size());
    Sgp4PropDs50UtcPosVelBatch(&key, 1, ds50.data(), n, pos_vel.data(), errors.data());

    // The one-time call first; past a set's first failure on either side of epoch its states are
    // the model run on a broken orbit (through the Earth, e near 1), where the last ulps of any
    // two implementations part by metres, so comparisons stop there.
    std::vector<int> codes(ds50.size());
    std::vector<std::array<double, 6>> expected(ds50.size());
    double first_failure_ahead = 1e300, first_failure_behind = -1e300;
    for (std::size_t i = 0; i < ds50.size(); ++i) {
      const int32_t status = Sgp4PropDs50UtcPosVel(key, ds50[i], expected[i].data(), expected[i].data() + 3);
      if (status == 0) continue;
      codes[i] = sgp4_error_code(last_error());
      const double t = (ds50[i] - epoch) * 1440.0;
      if (t >= 0.0) first_failure_ahead = std::min(first_failure_ahead, t);
      else first_failure_behind = std::max(first_failure_behind, t);
    }
    for (std::size_t i = 0; i < ds50.size(); ++i) {
      const double t = (ds50[i] - epoch) * 1440.0;
      if (t > first_failure_ahead || t < first_failure_behind) continue;
      rows.compare(codes[i], errors[i], &pos_vel[6 * i], expected[i],
                   "set " + std::to_string(s) + " at " + std::to_string(t) + " minutes");
    }
  }
  EXPECT_LE(rows.worst_position, 1e-9);
  EXPECT_LE(rows.worst_velocity, 1e-12);
  EXPECT_GT(rows.failed_rows, 0) << "the verification set has decaying and failing cases";
  std::printf("batch vs one-time: worst position %.3g km, velocity %.3g km/s\n", rows.worst_position,
              rows.worst_velocity);
}

TEST_F(Sgp4Batch, NearEarthSetsYearsFromEpochEqualTheOneTimeCall) {
  // Some 300 days from epoch a low orbit's mean anomaly leaves the range of the vector kernel's
  // trigonometry, which then takes its arguments back by whole turns first: the states must stay
  // the one-time call's, up to a set's first failure on either side of epoch.
  RowComparison rows;
  int compared = 0;
  for (const auto& [line1, line2] : sample_sets()) {
    if (std::stod(line2.substr(52, 11)) < 6.4) continue;  // deep space: periods of 225 minutes and more
    const Registered set(line1, line2);
    const int64_t key = set.key();
    std::vector<double> ds50;
    for (double days = -4000.0; days <= 8000.0; days += 0.73) ds50.push_back(set.epoch() + days);
    const auto n = static_cast<int32_t>(ds50.size());
    std::vector<double> pos_vel(6 * ds50.size());
    std::vector<int32_t> errors(ds50.size());
    Sgp4PropDs50UtcPosVelBatch(&key, 1, ds50.data(), n, pos_vel.data(), errors.data());
    double first_failure_ahead = 1e300, first_failure_behind = -1e300;
    std::vector<int> codes(ds50.size());
    std::vector<std::array<double, 6>> expected(ds50.size());
    for (std::size_t i = 0; i < ds50.size(); ++i) {
      if (Sgp4PropDs50UtcPosVel(key, ds50[i], expected[i].data(), expected[i].data() + 3) == 0) continue;
      codes[i] = sgp4_error_code(last_error());
      const double t = ds50[i] - set.epoch();
      if (t >= 0.0) first_failure_ahead = std::min(first_failure_ahead, t);
      else first_failure_behind = std::max(first_failure_behind, t);
    }
    for (std::size_t i = 0; i < ds50.size(); ++i) {
      const double t = ds50[i] - set.epoch();
      if (t > first_failure_ahead || t < first_failure_behind) continue;
      rows.compare(codes[i], errors[i], &pos_vel[6 * i], expected[i], line2 + " at " + std::to_string(t) + " days");
      if (codes[i] == 0 && std::abs(t) > 400.0) ++compared;
    }
  }
  EXPECT_GT(compared, 20000);
  EXPECT_LE(rows.worst_position, 1e-9);
  EXPECT_LE(rows.worst_velocity, 1e-12);
  std::printf("years from epoch, batch vs one-time: worst position %.3g km, velocity %.3g km/s\n", rows.worst_position,
              rows.worst_velocity);
}

TEST_F(Sgp4Batch, SetsSideBySideEqualTheOneTimeCall) {
  // Every verification case and sample set at its own span and around epoch, the (set, time)
  // pairs shuffled into one call, so near-Earth, deep-space, resonant and failing sets share lanes.
  const auto dir = reference_data::sgp4_package_dir();
  REQUIRE_REFERENCE_FILE(dir / "SGP4-VER.TLE");
  std::vector<std::unique_ptr<Registered>> registrations;
  std::vector<std::vector<double>> spans;
  for (const VerificationCase& c : verification_cases(dir)) {
    registrations.push_back(std::make_unique<Registered>(c.line1, c.line2));
    spans.push_back(driver_times(c));
  }
  for (const auto& [line1, line2] : sample_sets()) {
    registrations.push_back(std::make_unique<Registered>(line1, line2));
    spans.emplace_back();
  }
  struct Pair {
    std::size_t set;
    double t;  // minutes since the set's epoch
  };
  std::vector<Pair> pairs;
  for (std::size_t s = 0; s < registrations.size(); ++s) {
    for (double t : spans[s]) pairs.push_back({s, t});
    for (double t = -1440.0; t <= 3.0 * 1440.0; t += 97.3) pairs.push_back({s, t});
  }
  std::mt19937 rng(20261216);
  std::shuffle(pairs.begin(), pairs.end(), rng);
  std::vector<int64_t> keys;
  std::vector<double> ds50;
  for (const Pair& p : pairs) {
    keys.push_back(registrations[p.set]->key());
    ds50.push_back(registrations[p.set]->epoch() + p.t / 1440.0);
  }
  keys.push_back(registrations[0]->key());
  ds50.push_back(std::nan(""));
  const auto n = static_cast<int32_t>(keys.size());
  std::vector<double> pos_vel(6 * keys.size());
  std::vector<int32_t> errors(keys.size());
  EXPECT_EQ(Sgp4PropDs50UtcPosVelSets(keys.data(), n, ds50.data(), pos_vel.data(), errors.data()), 1);
  EXPECT_EQ(errors.back(), -1);

  // As above, a set's states past its first failure on either side of epoch are not compared.
  std::vector<double> ahead(registrations.size(), 1e300), behind(registrations.size(), -1e300);
  std::vector<int> codes(pairs.size());
  std::vector<std::array<double, 6>> expected(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (Sgp4PropDs50UtcPosVel(keys[i], ds50[i], expected[i].data(), expected[i].data() + 3) == 0) continue;
    codes[i] = sgp4_error_code(last_error());
    double& edge = pairs[i].t >= 0.0 ? ahead[pairs[i].set] : behind[pairs[i].set];
    edge = pairs[i].t >= 0.0 ? std::min(edge, pairs[i].t) : std::max(edge, pairs[i].t);
  }
  RowComparison rows;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].t > ahead[pairs[i].set] || pairs[i].t < behind[pairs[i].set]) continue;
    rows.compare(codes[i], errors[i], &pos_vel[6 * i], expected[i],
                 "set " + std::to_string(pairs[i].set) + " at " + std::to_string(pairs[i].t));
  }
  EXPECT_LE(rows.worst_position, 1e-9);
  EXPECT_LE(rows.worst_velocity, 1e-12);
  EXPECT_GT(rows.failed_rows, 0);

  // The same call again gives the same bits.
  std::vector<double> again(pos_vel.size());
  Sgp4PropDs50UtcPosVelSets(keys.data(), n, ds50.data(), again.data(), errors.data());
  EXPECT_EQ(std::memcmp(again.data(), pos_vel.data(), 8 * again.size()), 0);
  std::printf("sets vs one-time: worst position %.3g km, velocity %.3g km/s\n", rows.worst_position,
              rows.worst_velocity);
}

TEST_F(Sgp4Batch, SetsCallsAreRefusedAsTheBatchOnes) {
  Registered iss(kIss1, kIss2);
  const int64_t keys[2] = {iss.key(), iss.key() + 1000};
  const double times[2] = {iss.epoch(), iss.epoch()};
  double pos_vel[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  int32_t errors[2] = {7, 7};
  EXPECT_EQ(Sgp4PropDs50UtcPosVelSets(keys, 2, times, pos_vel, errors), 1);
  EXPECT_NE(last_error().find("Sgp4PropDs50UtcPosVelSets: key " + std::to_string(keys[1]) + " is not initialised"),
            std::string::npos)
      << last_error();
  EXPECT_EQ(Sgp4PropDs50UtcPosVelSets(keys, -1, times, pos_vel, errors), 1);
  EXPECT_EQ(Sgp4PropDs50UtcPosVelSets(keys, 1, nullptr, pos_vel, errors), 1);
  EXPECT_TRUE(std::all_of(pos_vel, pos_vel + 12, [](double v) { return v == 7.0; }));
  EXPECT_EQ(errors[0], 7);
  EXPECT_EQ(Sgp4PropDs50UtcPosVelSets(keys, 0, nullptr, nullptr, nullptr), 0);
}

TEST_F(Sgp4Batch, ManyKeysAreKeyMajorAndEachFailedTimeFailsAlone) {
  // A decaying set (its perigee falls through the Earth within a day) and the ISS.
  Registered decaying("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                      "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708");
  Registered iss(kIss1, kIss2);
  const int64_t keys[2] = {decaying.key(), iss.key()};
  const double e0 = decaying.epoch();
  const double times[4] = {e0, e0 + 60.0 / 1440.0, std::nan(""), e0 + 0.01};
  double pos_vel[2 * 4 * 6];
  int32_t errors[2 * 4];
  EXPECT_EQ(Sgp4PropDs50UtcPosVelBatch(keys, 2, times, 4, pos_vel, errors), 1);
  const std::string first_failure = last_error();
  EXPECT_NE(first_failure.find("Sgp4PropDs50UtcPosVelBatch: key " + std::to_string(keys[0]) + ": SGP4 error 6"),
            std::string::npos)
      << first_failure;
  EXPECT_EQ(errors[0], 0);
  EXPECT_EQ(errors[1], 6);
  EXPECT_EQ(errors[2], -1);
  EXPECT_EQ(errors[3], 0);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(errors[i], i == 6 ? -1 : 0) << i;
  EXPECT_TRUE(std::isnan(pos_vel[1 * 6]) && std::isnan(pos_vel[2 * 6 + 5]));
  for (int i = 0; i < 8; ++i) {
    if (errors[i] != 0) continue;
    double pos[3], vel[3];
    ASSERT_EQ(Sgp4PropDs50UtcPosVel(keys[i / 4], times[i % 4], pos, vel), 0) << last_error();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pos_vel[6 * i + k], pos[k], 1e-9) << i;
      EXPECT_NEAR(pos_vel[6 * i + 3 + k], vel[k], 1e-12) << i;
    }
  }
}

TEST_F(Sgp4Batch, RefusedCallsWriteNothing) {
  Registered iss(kIss1, kIss2);
  const int64_t keys[2] = {iss.key(), iss.key() + 1000};
  const double times[1] = {iss.epoch()};
  double pos_vel[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  int32_t errors[2] = {7, 7};
  EXPECT_EQ(Sgp4PropDs50UtcPosVelBatch(keys, 2, times, 1, pos_vel, errors), 1);
  EXPECT_NE(last_error().find("key " + std::to_string(keys[1]) + " is not initialised"), std::string::npos)
      << last_error();
  EXPECT_EQ(Sgp4PropDs50UtcPosVelBatch(keys, -1, times, 1, pos_vel, errors), 1);
  EXPECT_EQ(Sgp4PropDs50UtcPosVelBatch(keys, 1, nullptr, 1, pos_vel, errors), 1);
  EXPECT_TRUE(std::all_of(pos_vel, pos_vel + 12, [](double v) { return v == 7.0; }));
  EXPECT_EQ(errors[0], 7);
  EXPECT_EQ(Sgp4PropDs50UtcPosVelBatch(keys, 1, times, 0, nullptr, nullptr), 0);
}

}  // namespace
