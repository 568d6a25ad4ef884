// Eight threads propagate shared registrations while adding, propagating and removing their own:
// every answer equals the single-thread one bit for bit, and no key is left behind.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "saal/DllMain.h"
#include "saal/Sgp4Prop.h"
#include "saal/Tle.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

class Sgp4Threads : public DirectMemoryAccessMode {};

using Table = std::array<double, 64>;

TEST_F(Sgp4Threads, ConcurrentPropagationAddsAndRemovesMatchOneThread) {
  const int64_t base_tle = DiagGetLiveKeyCount(1);
  const int64_t base_sgp4 = DiagGetLiveKeyCount(2);
  const LinePair sets[] = {kIss, kGeo, kMolniya};
  // Resonant sets integrate from epoch on every call, in both directions.
  const double times[] = {-30000.0, -700.0, 0.0, 100.0, 5000.0, 40000.0};
  constexpr std::size_t kSets = 3;
  constexpr std::size_t kTimes = 6;

  std::vector<Parsed> parsed;
  std::vector<std::unique_ptr<Registration>> shared;
  Table expected[kSets][kTimes];
  for (std::size_t s = 0; s < kSets; ++s) {
    parsed.push_back(parse(sets[s].line1, sets[s].line2));
    shared.push_back(std::make_unique<Registration>(parsed.back()));
    for (std::size_t t = 0; t < kTimes; ++t)
      ASSERT_EQ(Sgp4PropAll(shared[s]->key(), 0, times[t], expected[s][t].data()), 0) << last_error();
  }

  std::atomic<int> mismatches{0};
  std::atomic<int> call_failures{0};
  std::atomic<int> text_mixups{0};
  std::atomic<long> rounds{0};
  // Ten seconds of mixed traffic: long enough for rare interleavings of adds, removals and reads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto worker = [&](int id) {
    const std::string own_text = "Sgp4RemoveSat: key " + std::to_string(-1 - id) + " is not initialised";
    for (long round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
      const std::size_t s = static_cast<std::size_t>(id + round) % kSets;
      // A registration of this thread's own.
      const int64_t key = TleAddSatFrArray(parsed[s].xa.data(), parsed[s].xs.c_str());
      if (key <= 0 || Sgp4InitSat(key) != 0) {
        ++call_failures;
        continue;
      }
      for (std::size_t t = 0; t < kTimes; ++t) {
        Table own{}, common{};
        if (Sgp4PropAll(key, 0, times[t], own.data()) != 0 ||
            Sgp4PropAll(shared[s]->key(), 0, times[t], common.data()) != 0) {
          ++call_failures;
          continue;
        }
        if (std::memcmp(own.data(), expected[s][t].data(), sizeof(Table)) != 0) ++mismatches;
        if (std::memcmp(common.data(), expected[s][t].data(), sizeof(Table)) != 0) ++mismatches;
      }
      // This thread's failure text stays its own while the others work.
      if (Sgp4RemoveSat(-1 - id) != 1 || last_error() != own_text) ++text_mixups;
      if (Sgp4RemoveSat(key) != 0 || TleRemoveSat(key) != 0) ++call_failures;
      double pos[3], vel[3];
      if (Sgp4PropDs50UtcPosVel(key, parsed[s].xa[1], pos, vel) != 1) ++call_failures;
      ++rounds;
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 8; ++id) threads.emplace_back(worker, id);
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(call_failures.load(), 0);
  EXPECT_EQ(text_mixups.load(), 0);
  EXPECT_GE(rounds.load(), 8);
  shared.clear();
  EXPECT_EQ(DiagGetLiveKeyCount(1), base_tle);
  EXPECT_EQ(DiagGetLiveKeyCount(2), base_sgp4);
}

}  // namespace
