// TleAddSatFrArray, TleDuplicateSat and TleRemoveSat: refusals, key modes, keys and live counts, and concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "saal/Sgp4Prop.h"
#include "tle_test_support.hpp"

namespace {

using tle_test::kIss1;
using tle_test::kIss2;
using tle_test::last_error;

// Slots of the worked set; EXPECT is used rather than ASSERT because ASSERT cannot appear in a
// function that returns a value.
std::array<double, 64> iss_slots() {
  const auto p = tle_test::parse(kIss1, kIss2);
  EXPECT_EQ(p.status, 0) << p.error;
  return p.xa;
}

// The default text field is 13 bytes: classification U, designator, four blanks.
int64_t add(const std::array<double, 64>& xa, const char* xs = "U98067A      ") {
  return TleAddSatFrArray(xa.data(), xs);
}

// Every test starts in key mode 1 and ends there even after switching to 0. TearDown fails the
// test if the live key count differs from the start, so each test must remove every key it added.
class TleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetAllKeyMode(1), 0);
    baseline_ = DiagGetLiveKeyCount(1);
  }
  void TearDown() override {
    SetAllKeyMode(1);
    EXPECT_EQ(DiagGetLiveKeyCount(1), baseline_) << "keys left behind";
  }
  int64_t baseline_ = 0;
};

struct Refused {
  int slot;
  double value;
  const char* text;
};

TEST_F(TleStore, RefusalsGiveKeyZeroAndTheirText) {
  const double nan = std::nan("");
  const std::string P = "TleAddSatFrArray: ";
  // Each case overwrites one slot of the valid set. The texts state the rules: type 0, 2, 4 or 6,
  // finite slots, eccentricity in [0, 1), inclination in [0, 180], positive mean motion, integer
  // ranges for the three numbers, and a zero-exponent sign of -1, 0 or 1.
  const std::vector<Refused> cases = {
      {5, 1, "element-set type 1 is not 0, 2, 4 or 6"},
      {5, 2.5, "element-set type 2.5 is not 0, 2, 4 or 6"},
      {1, nan, "slot 1 is not finite"},
      {38, INFINITY, "slot 38 is not finite"},
      {32, -INFINITY, "slot 32 is not finite"},
      {3, nan, "slot 3 is not finite"},
      {22, 1.0, "eccentricity 1 outside [0, 1)"},
      {22, -1e-9, "eccentricity -1e-09 outside [0, 1)"},
      {20, 180.0000001, "inclination 180.0000001 outside [0, 180]"},
      {20, -0.5, "inclination -0.5 outside [0, 180]"},
      {25, 0.0, "mean motion 0 is not positive"},
      {25, -15.5, "mean motion -15.5 is not positive"},
      {0, -1, "satellite number -1 is not an integer in 0..2147483647"},
      {0, 2147483648.0, "satellite number 2147483648 is not an integer in 0..2147483647"},
      {0, 25544.5, "satellite number 25544.5 is not an integer in 0..2147483647"},
      {6, 10000, "element-set number 10000 is not an integer in 0..9999"},
      {6, 0.5, "element-set number 0.5 is not an integer in 0..9999"},
      {26, 100000, "revolution number 1e+05 is not an integer in 0..99999"},
      {26, -1, "revolution number -1 is not an integer in 0..99999"},
      {7, 0.5, "slot 7 zero exponent sign 0.5 is not -1, 0 or 1"},
      {8, -2, "slot 8 zero exponent sign -2 is not -1, 0 or 1"},
      {8, nan, "slot 8 zero exponent sign nan is not -1, 0 or 1"},
  };
  // No refusal, including the injected one, may leave a key behind.
  const int64_t before = DiagGetLiveKeyCount(1);
  for (const Refused& c : cases) {
    // A fresh copy per case keeps exactly one slot bad at a time.
    auto xa = iss_slots();
    xa[c.slot] = c.value;
    EXPECT_EQ(add(xa), 0) << c.text;
    EXPECT_EQ(last_error(), P + c.text);
  }
  const auto xa = iss_slots();
  // An empty and a null text field give the same refusal.
  EXPECT_EQ(add(xa, ""), 0);
  EXPECT_EQ(last_error(), P + "classification missing");
  EXPECT_EQ(TleAddSatFrArray(xa.data(), nullptr), 0);
  EXPECT_EQ(last_error(), P + "classification missing");
  EXPECT_EQ(add(xa, "\x01" "98067A"), 0);
  EXPECT_EQ(last_error(), P + "classification byte 0x01 is not printable ASCII");
  // Trailing blanks are not counted: '123456789' has nine characters and is refused, while
  // 'U12345678' with eight is accepted below.
  EXPECT_EQ(add(xa, "U123456789   "), 0);
  EXPECT_EQ(last_error(), P + "designator '123456789' is longer than 8 characters or not printable ASCII");
  EXPECT_EQ(add(xa, "U98\xC3\xA9"), 0);
  EXPECT_EQ(last_error(), P + "designator '98\xC3\xA9' is longer than 8 characters or not printable ASCII");
  ASSERT_EQ(DiagFailNextCall("TleAddSatFrArray"), 0);
  EXPECT_EQ(add(xa), 0);
  EXPECT_EQ(last_error(), P + "injected failure");
  EXPECT_EQ(DiagGetLiveKeyCount(1), before);
}

// Edge values the rules allow; each added key is removed so that TearDown's count matches.
TEST_F(TleStore, AcceptsWhatTheRulesAllow) {
  std::vector<int64_t> keys;
  auto xa = iss_slots();
  keys.push_back(add(xa, "U"));  // classification only
  keys.push_back(add(xa, "U12345678    "));
  for (double type : {2.0, 4.0, 6.0}) {
    auto typed = xa;
    typed[5] = type;
    keys.push_back(add(typed));
  }
  auto edges = xa;
  edges[0] = 2147483647;
  edges[1] = -1e9;  // any finite epoch
  edges[20] = 180.0;
  // A node of -1e6 and a mean anomaly of 1e6 are accepted, unlike an inclination outside [0, 180].
  edges[21] = -1e6;
  edges[22] = 0.0;
  edges[24] = 1e6;
  edges[6] = 9999;
  edges[26] = 99999;
  keys.push_back(add(edges));
  for (int64_t key : keys) EXPECT_GE(key, 1) << last_error();
  for (int64_t key : keys) EXPECT_EQ(TleRemoveSat(key), 0);
}

// Keys only grow: removing first does not free its number for third.
TEST_F(TleStore, KeysAreUniqueIncreasingAndNeverReused) {
  const auto xa = iss_slots();
  const int64_t first = add(xa);
  ASSERT_GE(first, 1);
  EXPECT_EQ(DiagGetLiveKeyCount(1), baseline_ + 1);
  const int64_t second = add(xa);  // DirectMemoryAccess: an equal set gets its own key
  EXPECT_GT(second, first);
  EXPECT_EQ(DiagGetLiveKeyCount(1), baseline_ + 2);
  EXPECT_EQ(TleRemoveSat(first), 0);
  EXPECT_EQ(DiagGetLiveKeyCount(1), baseline_ + 1);
  const int64_t third = add(xa);
  EXPECT_GT(third, second);
  EXPECT_EQ(TleRemoveSat(second), 0);
  EXPECT_EQ(TleRemoveSat(third), 0);
}

TEST_F(TleStore, UnknownKeysAreRefusedHarmlessly) {
  const auto xa = iss_slots();
  const int64_t key = add(xa);
  ASSERT_EQ(TleRemoveSat(key), 0);
  // The just-removed key is as unknown as 0, a negative key or one never issued.
  for (int64_t bad : {key, int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(), key + 1000000}) {
    EXPECT_EQ(TleRemoveSat(bad), 1);
    EXPECT_EQ(last_error(), "TleRemoveSat: key " + std::to_string(bad) + " not found");
    // The two failures differ in form: removal returns 1, while duplication returns key 0.
    EXPECT_EQ(TleDuplicateSat(bad), 0);
    EXPECT_EQ(last_error(), "TleDuplicateSat: key " + std::to_string(bad) + " not found");
  }
  const int64_t live = add(xa);
  ASSERT_EQ(DiagFailNextCall("TleRemoveSat"), 0);
  EXPECT_EQ(TleRemoveSat(live), 1);
  EXPECT_EQ(last_error(), "TleRemoveSat: injected failure");
  EXPECT_EQ(TleRemoveSat(live), 0) << "the injected failure must not have removed the key";
}

TEST_F(TleStore, NoDuplicatesRefusesTheSameSatelliteAndEpochOnly) {
  auto xa = iss_slots();
  // Mode 0 is NoDuplicates, per the refusal text below.
  ASSERT_EQ(SetAllKeyMode(0), 0);
  const int64_t key = add(xa);
  ASSERT_GE(key, 1) << last_error();
  // Other fields do not matter: satellite number and bit-equal epoch decide.
  auto changed = xa;
  // Inclination, element-set number and classification all differ, yet the set is still refused.
  changed[20] = 10.0;
  changed[6] = 1;
  EXPECT_EQ(add(changed, "C"), 0);
  EXPECT_EQ(last_error(), "TleAddSatFrArray: satellite 25544 epoch 21448.51782528 is already loaded (key " +
                              std::to_string(key) + ") and the key mode is NoDuplicates");
  auto later = xa;
  // The next representable epoch already counts as a different set, because the check is bit
  // equality.
  later[1] = std::nextafter(xa[1], 1e9);
  const int64_t later_key = add(later);
  EXPECT_GE(later_key, 1) << last_error();
  auto other = xa;
  other[0] = 25545;
  const int64_t other_key = add(other);
  EXPECT_GE(other_key, 1) << last_error();
  // Once removed, the set may be added again, under a new key.
  ASSERT_EQ(TleRemoveSat(key), 0);
  const int64_t again = add(xa);
  // The re-added set gets a key above every earlier one, not its old key.
  EXPECT_GT(again, other_key) << last_error();
  // DirectMemoryAccess adds the copy that NoDuplicates refuses.
  ASSERT_EQ(SetAllKeyMode(1), 0);
  const int64_t copy = add(xa);
  EXPECT_GT(copy, again);
  for (int64_t k : {later_key, other_key, again, copy}) EXPECT_EQ(TleRemoveSat(k), 0);
}

// A duplicate is the same set under its own key: it outlives the original and propagates to the
// same bits as a set added from the same array.
TEST_F(TleStore, DuplicateKeysShareTheSetAndLiveApart) {
  const auto xa = iss_slots();
  const int64_t original = add(xa);
  const int64_t added = add(xa);
  const int64_t duplicate = TleDuplicateSat(original);
  // The duplicate draws a new key from the same sequence, above the later add.
  ASSERT_GT(duplicate, added) << last_error();
  EXPECT_EQ(DiagGetLiveKeyCount(1), baseline_ + 3);
  // Removing the original first shows that the duplicate does not depend on it.
  ASSERT_EQ(TleRemoveSat(original), 0);
  // Each key is initialised for SGP4 before it is propagated.
  ASSERT_EQ(Sgp4InitSat(duplicate), 0) << last_error();
  ASSERT_EQ(Sgp4InitSat(added), 0) << last_error();
  // Offsets include zero and a time before the epoch.
  for (double days : {0.0, 0.37, -2.5}) {
    double p1[3], v1[3], p2[3], v2[3];
    ASSERT_EQ(Sgp4PropDs50UtcPosVel(duplicate, xa[1] + days, p1, v1), 0) << last_error();
    ASSERT_EQ(Sgp4PropDs50UtcPosVel(added, xa[1] + days, p2, v2), 0) << last_error();
    for (int k = 0; k < 3; ++k) {
      // Exact equality: a duplicate must propagate to the same bits, not merely to close ones.
      EXPECT_EQ(p1[k], p2[k]);
      EXPECT_EQ(v1[k], v2[k]);
    }
  }
  for (int64_t k : {duplicate, added}) {
    // Both the SGP4 state and the stored set are removed for each key, SGP4 first.
    EXPECT_EQ(Sgp4RemoveSat(k), 0);
    EXPECT_EQ(TleRemoveSat(k), 0);
  }
}

TEST_F(TleStore, DuplicateRefusesEveryKeyUnderNoDuplicates) {
  const auto xa = iss_slots();
  ASSERT_EQ(SetAllKeyMode(0), 0);
  const int64_t live = add(xa);
  ASSERT_GE(live, 1) << last_error();
  // Under NoDuplicates the source key is itself loaded, so any duplicate is refused.
  EXPECT_EQ(TleDuplicateSat(live), 0);
  EXPECT_EQ(last_error(), "TleDuplicateSat: satellite 25544 epoch 21448.51782528 is already loaded (key " +
                              std::to_string(live) + ") and the key mode is NoDuplicates");
  ASSERT_EQ(SetAllKeyMode(1), 0);
  // Back in mode 1 a duplicate would be accepted, so only the injection makes this call fail.
  ASSERT_EQ(DiagFailNextCall("TleDuplicateSat"), 0);
  EXPECT_EQ(TleDuplicateSat(live), 0);
  EXPECT_EQ(last_error(), "TleDuplicateSat: injected failure");
  EXPECT_EQ(TleRemoveSat(live), 0);
}

// 8 threads add and remove their own sets while all of them race to add one shared set per round in
// NoDuplicates mode: exactly one wins each round, and nothing is left behind.
TEST_F(TleStore, ConcurrentAddsAndRemovesKeepKeysUniqueAndCountsRight) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  ASSERT_EQ(SetAllKeyMode(0), 0);
  const auto base = iss_slots();
  // Each round passes the barrier twice. The first time, all threads add the shared set together;
  // the second time, the winner removes it only after every thread has tried.
  std::barrier sync(kThreads);
  // One counter per round; C++20 atomics start at zero.
  std::vector<std::atomic<int>> winners(kRounds);
  std::vector<std::vector<int64_t>> seen(kThreads);
  // Each thread writes only its own problems and seen entries, so only winners needs to be atomic.
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        auto own = base;
        // Own sets have one satellite number per thread and one epoch per round, so they never
        // clash with each other or with the shared set's 25544.
        own[0] = 1000 + t;
        own[1] = base[1] + round;
        const int64_t own_key = TleAddSatFrArray(own.data(), "U");
        // A failed own add is recorded; its key 0 is kept and later fails removal too.
        if (own_key < 1) problems[t] = last_error();
        seen[t].push_back(own_key);

        auto shared = base;
        shared[1] = base[1] + round;
        sync.arrive_and_wait();
        const int64_t shared_key = TleAddSatFrArray(shared.data(), "U");
        if (shared_key >= 1) {
          winners[round].fetch_add(1);
          seen[t].push_back(shared_key);
        } else if (last_error().find("is already loaded") == std::string::npos) {
          problems[t] = last_error();
        }
        sync.arrive_and_wait();
        // Only the winner removes the shared set, and only after the second barrier.
        if (shared_key >= 1 && TleRemoveSat(shared_key) != 0) problems[t] = last_error();
        if (TleRemoveSat(own_key) != 0) problems[t] = last_error();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& p : problems) EXPECT_EQ(p, "");
  for (int round = 0; round < kRounds; ++round) EXPECT_EQ(winners[round].load(), 1) << "round " << round;
  std::set<int64_t> unique;
  std::size_t total = 0;
  for (const auto& keys : seen) {
    unique.insert(keys.begin(), keys.end());
    total += keys.size();
    // Within a thread keys rise, since keys are never reused and each call follows the previous
    // one.
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_GT(keys[i], keys[i - 1]);
  }
  // Equal sizes mean no key was handed to two threads, or twice to one.
  EXPECT_EQ(unique.size(), total);
}

}  // namespace
