// A process forked while other threads add, read and remove in every store: the child finds every
// lock free. A child that would wait on a lock a vanished thread held ends by its alarm instead.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "saal/DllMain.h"
#include "saal/ExtEphem.h"
#include "saal/Sgp4Prop.h"
#include "saal/Tle.h"
#include "tle_test_support.hpp"

namespace {

// One round of what takes every kind of lock: a check-then-add in the TLE store (its add lock and
// a scan of every shard), an SGP4 registration, an ephemeris with points, and their removals.
bool store_round(const std::array<double, 64>& set, const std::string& text, int32_t satellite_number) {
  std::array<double, 64> xa = set;
  xa[0] = satellite_number;
  const int64_t tle = TleAddSatFrArray(xa.data(), text.c_str());
  if (tle <= 0) return false;
  bool ok = Sgp4InitSat(tle) == 0;
  double pos[3], vel[3];
  ok = ok && Sgp4PropDs50UtcPosVel(tle, xa[1] + 0.1, pos, vel) == 0;
  const int64_t ephemeris = ExtEphAddSat(satellite_number, 27000.0, 6378.135, 0.0743669161, 1);
  const double times[2] = {27000.0, 27000.01};
  const double states[12] = {7000, 0, 0, 0, 7.5, 0, 7000, 10, 0, 0, 7.5, 0};
  ok = ok && ephemeris > 0 && ExtEphAddSatEphemBulk(ephemeris, 2, times, states, nullptr) == 0;
  ok = (ephemeris > 0 && ExtEphRemoveSat(ephemeris) == 0) && ok;
  ok = Sgp4RemoveSat(tle) == 0 && ok;
  return TleRemoveSat(tle) == 0 && ok;
}

TEST(ForkSafety, AChildForkedWhileThreadsWorkInEveryStoreFindsEveryLockFree) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's deadlock detector follows at most 64 locks held by one thread, and a "
                  "fork holds every shard's";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "this AddressSanitizer's allocator takes none of its locks across a fork, so a child can "
                  "find one held";
#endif
  const tle_test::Parsed iss = tle_test::parse(tle_test::kIss1, tle_test::kIss2);
  ASSERT_EQ(iss.status, 0) << iss.error;
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int k = 0; k < 4; ++k)
    workers.emplace_back([&, k] {
      while (!stop.load()) {
        store_round(iss.xa, iss.xs, 70000 + k);
        DiagFailNextCall("");
      }
    });
  std::vector<pid_t> children;
  for (int fork_number = 0; fork_number < 20; ++fork_number) {
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (fork_number % 7)));
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(30);
      // Enough rounds that every shard of every store is written.
      bool ok = true;
      for (int round = 0; round < 200; ++round) ok = store_round(iss.xa, iss.xs, 80000 + round) && ok;
      _exit(ok && DiagFailNextCall("") == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "child " << pid << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
}

}  // namespace
