// The observation store: keys, key modes, removal, live counts, field texts and the array, and
// concurrent loading of one card.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <charconv>
#include <string>
#include <thread>
#include <vector>

#include "obs_test_support.hpp"

namespace {

using obs_test::kWorkedType3;
using obs_test::kWorkedType5;
using obs_test::last_error;

// This value is passed to every DiagGetLiveKeyCount call in this file.
constexpr int32_t kObsStore = 4;

// Key mode 1 is set before each test and again after it, so a test that switches to 0 does not
// leak the mode. The baseline check makes each test remove every key it added.
class ObsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SetAllKeyMode(1), 0);
    baseline_ = DiagGetLiveKeyCount(kObsStore);
  }
  void TearDown() override {
    SetAllKeyMode(1);
    EXPECT_EQ(DiagGetLiveKeyCount(kObsStore), baseline_) << "keys left behind";
  }
  int64_t baseline_ = 0;
};

// A failure comes back as "failed: " plus the last error, so mismatches show the reason.
std::string field(int64_t key, int32_t index) {
  char out[513] = "x";
  if (ObsGetField(key, index, out) != 0) return "failed: " + last_error();
  return out;
}

// With key mode 1 a repeated card gets a new, larger key. A second removal of the same key fails.
// A refused card returns 0 and adds no live key.
TEST_F(ObsStore, KeysAreCountedAndHandedBack) {
  const int64_t a = ObsAddFrB3Card(kWorkedType3);
  const int64_t b = ObsAddFrB3Card(kWorkedType3);  // key mode 1: the same card again gets a new key
  ASSERT_GT(a, 0) << last_error();
  EXPECT_GT(b, a);
  EXPECT_EQ(DiagGetLiveKeyCount(kObsStore), baseline_ + 2);
  EXPECT_EQ(ObsRemove(a), 0);
  EXPECT_EQ(ObsRemove(a), 1);
  EXPECT_EQ(last_error(), "ObsRemove: key " + std::to_string(a) + " not found");
  EXPECT_EQ(ObsRemove(b), 0);
  EXPECT_EQ(DiagGetLiveKeyCount(kObsStore), baseline_);
  EXPECT_EQ(ObsAddFrB3Card("U"), 0);
  EXPECT_EQ(DiagGetLiveKeyCount(kObsStore), baseline_);
}

// Under key mode 0 (NoDuplicates) an observation counts as a duplicate when satellite, sensor,
// instant and type all match. Offsets 38-45 are the range columns 39-46, and offset 74 is the type
// column 75.
TEST_F(ObsStore, NoDuplicatesRefusesTheSameObservationOnly) {
  const int64_t first = ObsAddFrB3Card(kWorkedType3);
  ASSERT_GT(first, 0) << last_error();
  ASSERT_EQ(SetAllKeyMode(0), 0);
  // A different range is still the same satellite, sensor, instant and type.
  std::string same = kWorkedType3;
  same.replace(38, 8, "22222222");
  EXPECT_EQ(ObsAddFrB3Card(same.c_str()), 0);
  EXPECT_EQ(last_error(), "ObsAddFrB3Card: observation of satellite 25544 by sensor 211 at ds50 " +
                              std::string(field(first, 3)) + " type 3 is already loaded (key " +
                              std::to_string(first) + ") and the key mode is NoDuplicates");
  std::string other_type = kWorkedType3;
  other_type[74] = '2';
  const int64_t second = ObsAddFrB3Card(other_type.c_str());
  EXPECT_GT(second, 0) << last_error();
  const int64_t third = ObsAddFrB3Card(kWorkedType5);  // another sensor
  EXPECT_GT(third, 0) << last_error();
  // Removing a key frees its observation, so the same card loads again afterwards.
  for (int64_t key : {first, second, third}) ObsRemove(key);
  const int64_t again = ObsAddFrB3Card(kWorkedType3);  // the removed observation may come back
  EXPECT_GT(again, 0) << last_error();
  ObsRemove(again);
}

// The slots start at -1 so that any slot left unwritten shows up. Each non-empty field text,
// parsed with from_chars, must equal its slot exactly. Field 0 is skipped because its text "U"
// reads as 1.0 in the array. Indices 15 and 63 are refused, although the array has 64 slots.
TEST_F(ObsStore, FieldTextsReadBackAsTheArraySlots) {
  const int64_t key = ObsAddFrB3Card(kWorkedType5);
  ASSERT_GT(key, 0) << last_error();
  double slots[64];
  std::fill(std::begin(slots), std::end(slots), -1.0);
  ASSERT_EQ(ObsDataToArray(key, slots), 0);
  const std::vector<std::string> expected = {"U", "25544", "317", field(key, 3), "5", "", "-12.3456", "", "188.73625",
                                             "", "", "2", "", "", ""};
  for (int i = 0; i < 15; ++i) {
    const std::string text = field(key, i);
    EXPECT_EQ(text, expected[static_cast<std::size_t>(i)]) << i;
    if (i == 0 || text.empty()) continue;
    double parsed = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    EXPECT_EQ(parsed, slots[i]) << i;
  }
  EXPECT_EQ(slots[0], 1.0);
  for (int i = 15; i < 64; ++i) EXPECT_EQ(slots[i], 0.0) << i;
  for (int32_t bad : {-1, 15, 63, 64, INT32_MIN}) {
    EXPECT_EQ(field(key, bad), "failed: ObsGetField: invalid field index " + std::to_string(bad));
  }
  ObsRemove(key);
}

// Keys 0, -5, a removed key and INT64_MAX all fail. The array is left untouched (still 7.0), while
// the text buffer is cleared to empty.
TEST_F(ObsStore, KeysThatAreNotLiveFailWithoutTouchingOutputs) {
  const int64_t removed = ObsAddFrB3Card(kWorkedType3);
  ObsRemove(removed);
  for (int64_t key : {int64_t{0}, int64_t{-5}, removed, INT64_MAX}) {
    double slots[64];
    std::fill(std::begin(slots), std::end(slots), 7.0);
    EXPECT_EQ(ObsDataToArray(key, slots), 1);
    EXPECT_EQ(last_error(), "ObsDataToArray: key " + std::to_string(key) + " not found");
    EXPECT_EQ(slots[0], 7.0);
    char text[513] = "x";
    EXPECT_EQ(ObsGetField(key, 1, text), 1);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(last_error(), "ObsGetField: key " + std::to_string(key) + " not found");
  }
}

// DiagFailNextCall arms a failure of the next call to the named function. The failed conversion
// still clears its output text.
TEST_F(ObsStore, InjectedFailuresFailAsTheirOwn) {
  ASSERT_EQ(DiagFailNextCall("ObsAddFrB3Card"), 0);
  EXPECT_EQ(ObsAddFrB3Card(kWorkedType3), 0);
  EXPECT_EQ(last_error(), "ObsAddFrB3Card: injected failure");
  ASSERT_EQ(DiagFailNextCall("ObsB3ToCsv"), 0);
  char text[513] = "x";
  EXPECT_EQ(ObsB3ToCsv(kWorkedType3, text), 1);
  EXPECT_EQ(text[0], '\0');
}

// Many threads loading one card under NoDuplicates: exactly one gets a key.
TEST_F(ObsStore, ConcurrentDuplicatesGetOneKey) {
  ASSERT_EQ(SetAllKeyMode(0), 0);
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<int64_t> keys(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      keys[static_cast<std::size_t>(t)] = ObsAddFrB3Card(kWorkedType3);
    });
  for (auto& thread : threads) thread.join();
  int loaded = 0;
  for (int64_t key : keys)
    if (key > 0) {
      ++loaded;
      ObsRemove(key);
    }
  EXPECT_EQ(loaded, 1);
}

}  // namespace
