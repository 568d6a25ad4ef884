// The external-ephemeris store: keys, refusals, point ordering and concurrent readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "exteph_test_support.hpp"
#include "saal/DllMain.h"
#include "saal/ExtEphem.h"

namespace {

using exteph_test::KeplerOrbit;
using exteph_test::last_error;

constexpr int32_t kExtEphStore = 3;
// Earth radius and ke handed to every ExtEphAddSat here; AddRefusesBadArguments shows both must be
// finite and positive.
constexpr double kR = 6378.135, kKe = 0.07436691613317342;

// A two-body orbit sampled every minute from ds50 27000, revolution numbers 0, 1, ...
int64_t minute_sampled_orbit(int points) {
  const KeplerOrbit orbit;
  const int64_t key = ExtEphAddSat(25544, 27000.0, kR, kKe, 1);
  // The `key > 0` guard skips every point when the add was refused, so a refused add comes back as
  // key 0.
  for (int i = 0; key > 0 && i < points; ++i) {
    const double t = 27000.0 + i / 1440.0;
    const std::array<double, 6> s = orbit.state(t);
    // The first refused point makes the whole helper return 0, so a caller's single ASSERT_GT(key,
    // 0) catches a failed add and a failed point alike.
    if (ExtEphAddSatEphem(key, t, s.data(), s.data() + 3, i) != 0) return 0;
  }
  return key;
}

// The states at query_time(0 .. count-1), asked one after another on this thread.
template <class QueryTime>
std::vector<std::array<double, 6>> serial_answers(int64_t key, int count, QueryTime query_time) {
  // One slot per query. These serial results are the reference the concurrent tests compare
  // against bit for bit.
  std::vector<std::array<double, 6>> answers(count);
  for (int q = 0; q < count; ++q) {
    double t;
    int32_t rev;
    // The returned time and revolution number are discarded; only the six position and velocity
    // values are kept.
    EXPECT_EQ(ExtEphDs50UTC(key, query_time(q), &t, answers[q].data(), answers[q].data() + 3, &rev), 0) << last_error();
  }
  return answers;
}

// Two adds with the same satellite number and epoch still get distinct keys, so site ephemerides
// sharing 99999 and a start can coexist.
TEST(ExtEphStore, AddAlwaysGivesANewKeyAndRemoveHandsItBack) {
  const int64_t live_before = DiagGetLiveKeyCount(kExtEphStore);
  // The key mode is put back to 1 right after the two adds and before any ASSERT. A failing
  // assertion returns early, and this order keeps it from leaving NoDuplicates mode set for later
  // tests.
  ASSERT_EQ(SetAllKeyMode(0), 0);  // even in NoDuplicates mode: site ephemerides share 99999 and a start
  const int64_t a = ExtEphAddSat(99999, 27000.0, kR, kKe, 1);
  const int64_t b = ExtEphAddSat(99999, 27000.0, kR, kKe, 1);
  ASSERT_EQ(SetAllKeyMode(1), 0);
  ASSERT_GT(a, 0) << last_error();
  ASSERT_GT(b, 0) << last_error();
  EXPECT_NE(a, b);
  // Coordinate systems 2, 3 and 4 are accepted even with satellite -5, epoch -1 and radius and ke
  // of 1. Each key is removed at once, so only a and b remain counted: live_before + 2.
  for (int32_t cs : {2, 3, 4}) {
    const int64_t k = ExtEphAddSat(-5, -1.0, 1.0, 1.0, cs);
    ASSERT_GT(k, 0) << last_error();
    EXPECT_EQ(ExtEphRemoveSat(k), 0);
  }
  EXPECT_EQ(DiagGetLiveKeyCount(kExtEphStore), live_before + 2);
  EXPECT_EQ(ExtEphRemoveSat(a), 0);
  EXPECT_EQ(ExtEphRemoveSat(b), 0);
  EXPECT_EQ(DiagGetLiveKeyCount(kExtEphStore), live_before);
  // Removing an already removed key fails with 1 and a not-found message rather than being
  // ignored.
  EXPECT_EQ(ExtEphRemoveSat(a), 1);
  EXPECT_EQ(last_error(), "ExtEphRemoveSat: key " + std::to_string(a) + " not found");
}

TEST(ExtEphStore, AddRefusesBadArguments) {
  const int64_t live_before = DiagGetLiveKeyCount(kExtEphStore);
  struct Case {
    double epoch, radius, ke;
    int32_t coord_sys;
    const char* text;
  };
  // Each case breaks one argument. The INT32_MIN case checks that the bad number is printed in
  // full.
  const Case cases[] = {
      {27000.0, kR, kKe, 0, "ExtEphAddSat: unknown coordinate system 0"},
      {27000.0, kR, kKe, 5, "ExtEphAddSat: unknown coordinate system 5"},
      {27000.0, kR, kKe, INT32_MIN, "ExtEphAddSat: unknown coordinate system -2147483648"},
      {NAN, kR, kKe, 1, "ExtEphAddSat: epoch is not finite"},
      {-INFINITY, kR, kKe, 1, "ExtEphAddSat: epoch is not finite"},
      {27000.0, 0.0, kKe, 1, "ExtEphAddSat: earth radius/ke must be finite and positive"},
      {27000.0, kR, -kKe, 1, "ExtEphAddSat: earth radius/ke must be finite and positive"},
      {27000.0, INFINITY, kKe, 1, "ExtEphAddSat: earth radius/ke must be finite and positive"},
      {27000.0, kR, NAN, 1, "ExtEphAddSat: earth radius/ke must be finite and positive"},
  };
  for (const Case& c : cases) {
    // A refused add returns key 0; the live count checked afterwards shows it also stored nothing.
    EXPECT_EQ(ExtEphAddSat(1, c.epoch, c.radius, c.ke, c.coord_sys), 0);
    EXPECT_EQ(last_error(), c.text);
  }
  EXPECT_EQ(DiagGetLiveKeyCount(kExtEphStore), live_before);
}

TEST(ExtEphStore, KeysNotInTheStoreAreRefusedByEveryFunction) {
  const int64_t removed = ExtEphAddSat(1, 27000.0, kR, kKe, 1);
  ASSERT_EQ(ExtEphRemoveSat(removed), 0);
  const double pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0};
  // Zero, a negative key, a removed key and INT64_MAX are all unknown. Every function must answer
  // 1 with its own name as prefix and leave its outputs at the -7 sentinels.
  for (int64_t key : {int64_t{0}, int64_t{-3}, removed, INT64_MAX}) {
    const std::string tail = "key " + std::to_string(key) + " not found";
    EXPECT_EQ(ExtEphAddSatEphem(key, 27000.0, pos, vel, 1), 1);
    EXPECT_EQ(last_error(), "ExtEphAddSatEphem: " + tail);
    double t = -7, p[3] = {-7, -7, -7}, v[3] = {-7, -7, -7};
    int32_t rev = -7, n = -7;
    EXPECT_EQ(ExtEphDs50UTC(key, 27000.0, &t, p, v, &rev), 1);
    EXPECT_EQ(last_error(), "ExtEphDs50UTC: " + tail);
    EXPECT_EQ(ExtEphGetNumPts(key, &n), 1);
    EXPECT_EQ(last_error(), "ExtEphGetNumPts: " + tail);
    double start = -7, end = -7;
    EXPECT_EQ(ExtEphStartEndTime(key, &start, &end), 1);
    EXPECT_EQ(last_error(), "ExtEphStartEndTime: " + tail);
    EXPECT_EQ(ExtEphRemoveSat(key), 1);
    EXPECT_EQ(last_error(), "ExtEphRemoveSat: " + tail);
    EXPECT_EQ(t, -7);
    EXPECT_EQ(p[0], -7);
    EXPECT_EQ(rev, -7);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(start, -7);
  }
}

TEST(ExtEphStore, PointsAreKeptInTimeOrderWhateverTheInsertOrder) {
  const int64_t key = ExtEphAddSat(25544, 27000.0, kR, kKe, 1);
  ASSERT_GT(key, 0);
  int32_t n = -1;
  // An empty ephemeris still has a count (0), but it has no span: ExtEphStartEndTime fails with
  // "has no points" and leaves start untouched.
  ASSERT_EQ(ExtEphGetNumPts(key, &n), 0);
  EXPECT_EQ(n, 0);
  double start = -7, end = -7;
  EXPECT_EQ(ExtEphStartEndTime(key, &start, &end), 1);
  EXPECT_EQ(last_error(), "ExtEphStartEndTime: key " + std::to_string(key) + " has no points");
  EXPECT_EQ(start, -7);

  const KeplerOrbit orbit;
  // 5 starts the table, 0 goes in front, 9 is appended, and 3, 4, 1, 8, 2, 7, 6 land between
  // existing points.
  const int order[] = {5, 0, 9, 3, 4, 1, 8, 2, 7, 6};  // appends, inserts in front and in the middle
  auto time_of = [](int i) { return 27000.0 + i / 1440.0; };
  for (int i : order) {
    const std::array<double, 6> s = orbit.state(time_of(i));
    ASSERT_EQ(ExtEphAddSatEphem(key, time_of(i), s.data(), s.data() + 3, 1000 + i), 0) << last_error();
  }
  ASSERT_EQ(ExtEphGetNumPts(key, &n), 0);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(ExtEphStartEndTime(key, &start, &end), 0);
  EXPECT_EQ(start, time_of(0));
  EXPECT_EQ(end, time_of(9));
  for (int i = 0; i < 10; ++i) {
    double t, p[3], v[3];
    int32_t rev;
    ASSERT_EQ(ExtEphDs50UTC(key, time_of(i), &t, p, v, &rev), 0) << last_error();
    EXPECT_EQ(p[0], orbit.state(time_of(i))[0]);
    EXPECT_EQ(v[2], orbit.state(time_of(i))[5]);
    EXPECT_EQ(rev, 1000 + i);
    // Between points the result is the smooth orbit, which it would not be with a point misplaced.
    if (i == 9) continue;
    // Half a minute past point 9 would lie beyond the span end, hence the skip for i == 9. The
    // 1e-6 km tolerance needs every neighbour in its right place.
    ASSERT_EQ(ExtEphDs50UTC(key, time_of(i) + 0.5 / 1440.0, &t, p, v, &rev), 0) << last_error();
    EXPECT_NEAR(p[1], orbit.state(time_of(i) + 0.5 / 1440.0)[1], 1e-6);
  }
  EXPECT_EQ(ExtEphRemoveSat(key), 0);
}

TEST(ExtEphStore, PointRefusalsLeaveTheEphemerisAsItWas) {
  const int64_t key = ExtEphAddSat(25544, 27000.0, kR, kKe, 1);
  ASSERT_GT(key, 0);
  const double pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0};
  ASSERT_EQ(ExtEphAddSatEphem(key, 27000.5, pos, vel, 3), 0);
  ASSERT_EQ(ExtEphAddSatEphem(key, 27001.0, pos, vel, 4), 0);
  const std::string prefix = "ExtEphAddSatEphem: ";
  // A duplicate of the first stored time is refused, with the time printed in the message.
  EXPECT_EQ(ExtEphAddSatEphem(key, 27000.5, pos, vel, 9), 1);
  EXPECT_EQ(last_error(), prefix + "key " + std::to_string(key) + " already has a point at ds50 27000.5");
  // 27001 equals the current last time, so this duplicate takes the append path, which must refuse
  // it too.
  EXPECT_EQ(ExtEphAddSatEphem(key, 27001.0, pos, vel, 9), 1);  // the append path checks too
  EXPECT_EQ(last_error(), prefix + "key " + std::to_string(key) + " already has a point at ds50 27001");
  const double bad_pos[3] = {7000, NAN, 0}, bad_vel[3] = {0, 7.5, -INFINITY};
  EXPECT_EQ(ExtEphAddSatEphem(key, NAN, pos, vel, 9), 1);
  EXPECT_EQ(last_error(), prefix + "ds50 is not finite");
  EXPECT_EQ(ExtEphAddSatEphem(key, 27002.0, bad_pos, vel, 9), 1);
  EXPECT_EQ(last_error(), prefix + "position is not finite");
  EXPECT_EQ(ExtEphAddSatEphem(key, 27002.0, pos, bad_vel, 9), 1);
  EXPECT_EQ(last_error(), prefix + "velocity is not finite");
  // DiagFailNextCall makes the next ExtEphAddSatEphem fail with "injected failure". Together with
  // the checks below, this shows no refusal, injected or real, added a point or changed revolution
  // number 3.
  ASSERT_EQ(DiagFailNextCall("ExtEphAddSatEphem"), 0);
  EXPECT_EQ(ExtEphAddSatEphem(key, 27002.0, pos, vel, 9), 1);
  EXPECT_EQ(last_error(), "ExtEphAddSatEphem: injected failure");

  int32_t n = 0;
  ASSERT_EQ(ExtEphGetNumPts(key, &n), 0);
  EXPECT_EQ(n, 2);
  double t, p[3], v[3];
  int32_t rev;
  ASSERT_EQ(ExtEphDs50UTC(key, 27000.5, &t, p, v, &rev), 0);
  EXPECT_EQ(rev, 3);
  EXPECT_EQ(ExtEphRemoveSat(key), 0);
}

TEST(ExtEphStore, ALookupThisThreadKeptNeverOutlivesARemovalOrAChange) {
  // Readers keep their last lookups; each of these must see the store as it is now.
  const int64_t removed = minute_sampled_orbit(20), grown = minute_sampled_orbit(20);
  double t, p[3], v[3];
  int32_t rev, n = 0;
  for (int repeat = 0; repeat < 3; ++repeat) {
    ASSERT_EQ(ExtEphDs50UTC(removed, 27000.0, &t, p, v, &rev), 0);
    ASSERT_EQ(ExtEphGetNumPts(grown, &n), 0);
  }
  ASSERT_EQ(ExtEphRemoveSat(removed), 0);
  // After removal the thread's kept lookup must not answer. Both ExtEphDs50UTC and ExtEphGetNumPts
  // report the key as gone.
  EXPECT_EQ(ExtEphDs50UTC(removed, 27000.0, &t, p, v, &rev), 1);
  EXPECT_EQ(last_error(), "ExtEphDs50UTC: key " + std::to_string(removed) + " not found");
  EXPECT_EQ(ExtEphGetNumPts(removed, &n), 1);
  const double pos[3] = {7000, 0, 0}, vel[3] = {0, 7.5, 0};
  // Appending at 27001 grows grown from 20 to 21 points and moves its end. The count, the end time
  // and revolution 99 must all be seen despite the earlier kept lookup.
  ASSERT_EQ(ExtEphAddSatEphem(grown, 27001.0, pos, vel, 99), 0);
  ASSERT_EQ(ExtEphGetNumPts(grown, &n), 0);
  EXPECT_EQ(n, 21);
  double first = 0, last = 0;
  ASSERT_EQ(ExtEphStartEndTime(grown, &first, &last), 0);
  EXPECT_EQ(last, 27001.0);
  ASSERT_EQ(ExtEphDs50UTC(grown, 27001.0, &t, p, v, &rev), 0);
  EXPECT_EQ(rev, 99);
  EXPECT_EQ(ExtEphRemoveSat(grown), 0);
}

TEST(ExtEphStore, ConcurrentReadersOfOneKeyGetTheSerialAnswers) {
  const int64_t key = minute_sampled_orbit(600);
  ASSERT_GT(key, 0) << last_error();
  constexpr int kQueries = 4000;
  // Query times step by 0.1477 minute. For q below 4000 the product stays under 599 minutes (q =
  // 3999 gives about 590.65), so the floor term is zero and every time lies inside the 600-point
  // span.
  auto query_time = [](int q) { return 27000.0 + (q * 0.1477 / 1440.0) - std::floor(q * 0.1477 / 599.0) * 599.0 / 1440.0; };
  const std::vector<std::array<double, 6>> serial = serial_answers(key, kQueries, query_time);
  std::atomic<int> mismatches{0}, failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 8; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < 5; ++round) {
        // With a stride of 3 over 8 workers, several threads ask the same q, often at once. Five
        // rounds repeat the pattern.
        for (int q = w; q < kQueries; q += 3) {
          double t, out[6];
          int32_t rev;
          if (ExtEphDs50UTC(key, query_time(q), &t, out, out + 3, &rev) != 0) {
            ++failures;
          } else if (!std::equal(out, out + 6, serial[q].begin())) {
            ++mismatches;
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(ExtEphRemoveSat(key), 0);
}

TEST(ExtEphStore, ReadersOfOneKeyAreUndisturbedByWorkersAddingAndRemovingTheirOwn) {
  // The pattern of the parallel screening: every worker builds, reads and removes ephemerides of
  // its own (in the same shards as the shared one) while all of them read one shared ephemeris.
  const KeplerOrbit orbit;
  const int64_t live_before = DiagGetLiveKeyCount(kExtEphStore);
  const int64_t shared = minute_sampled_orbit(200);
  ASSERT_GT(shared, 0) << last_error();
  // Times run from 0.037 to 198.937 minutes (q % 1990 at most 1989), all inside the shared
  // 200-point span of 0..199 minutes.
  auto query_time = [](int q) { return 27000.0 + (q % 1990) * 0.1 / 1440.0 + 0.037 / 1440.0; };
  const std::vector<std::array<double, 6>> serial = serial_answers(shared, 2000, query_time);
  std::atomic<int> failures{0}, mismatches{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 8; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < 20; ++round) {
        // Every worker's own ephemeris has the same satellite number and epoch; distinct keys keep
        // them apart.
        const int64_t own = ExtEphAddSat(99999, 27000.0, kR, kKe, 1);
        if (own <= 0) {
          ++failures;
          continue;
        }
        for (int i = 0; i < 30; ++i) {
          const double t = 27000.0 + i / 1440.0;
          // Shifting the state by w days gives each worker different stored states at the same
          // times.
          const std::array<double, 6> s = orbit.state(t + w);
          if (ExtEphAddSatEphem(own, t, s.data(), s.data() + 3, 0) != 0) ++failures;
        }
        // Each round starts at a worker- and round-dependent q and steps by 7 modulo 2000 for 100
        // queries.
        for (int q = (w * 37 + round) % 2000, k = 0; k < 100; ++k, q = (q + 7) % 2000) {
          double t, out[6];
          int32_t rev;
          if (ExtEphDs50UTC(shared, query_time(q), &t, out, out + 3, &rev) != 0)
            ++failures;
          else if (!std::equal(out, out + 6, serial[q].begin()))
            ++mismatches;
          // Own queries fall at k % 29 + 0.5 minutes, at most 28.5, inside the 30-point span of
          // 0..29 minutes.
          if (ExtEphDs50UTC(own, 27000.0 + (k % 29 + 0.5) / 1440.0, &t, out, out + 3, &rev) != 0) ++failures;
        }
        if (ExtEphRemoveSat(own) != 0) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(ExtEphRemoveSat(shared), 0);
  // The count returning to its starting value shows every worker's keys and the shared key were
  // removed.
  EXPECT_EQ(DiagGetLiveKeyCount(kExtEphStore), live_before);
}

}  // namespace
