// Points handed over in one call: the same table as one add per point, in any order, refused as
// the first refused single add and then not touched, and written under one lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "exteph_test_support.hpp"
#include "saal/DllMain.h"
#include "saal/ExtEphem.h"

namespace {

using exteph_test::KeplerOrbit;
using exteph_test::last_error;

constexpr int32_t kExtEphStore = 3;
constexpr double kR = 6378.135, kKe = 0.07436691613317342;

struct Points {
  std::vector<double> times;
  std::vector<double> pos_vel;  // six per point
  std::vector<int32_t> revs;
  void add(double t, const std::array<double, 6>& s, int32_t rev) {
    times.push_back(t);
    pos_vel.insert(pos_vel.end(), s.begin(), s.end());
    revs.push_back(rev);
  }
  int32_t count() const { return static_cast<int32_t>(times.size()); }
};

// `count` minutes of a two-body orbit from ds50 27000 + offset minutes, revolution number = index.
Points orbit_points(int count, int offset = 0) {
  const KeplerOrbit orbit;
  Points p;
  for (int i = 0; i < count; ++i) {
    const double t = 27000.0 + (offset + i) / 1440.0;
    p.add(t, orbit.state(t), offset + i);
  }
  return p;
}

int64_t new_ephemeris() { return ExtEphAddSat(25544, 27000.0, kR, kKe, 1); }

// Every answer the store gives for the key: count, span, and the state and revolution number at
// each node and between nodes.
std::vector<double> answers(int64_t key) {
  std::vector<double> out;
  int32_t n = 0;
  double first = 0, last = 0;
  EXPECT_EQ(ExtEphGetNumPts(key, &n), 0);
  EXPECT_EQ(ExtEphStartEndTime(key, &first, &last), 0);
  out.insert(out.end(), {double(n), first, last});
  for (double t = first; t <= last; t += 0.37 / 1440.0) {
    double when, s[6];
    int32_t rev;
    EXPECT_EQ(ExtEphDs50UTC(key, t, &when, s, s + 3, &rev), 0) << last_error();
    out.insert(out.end(), s, s + 6);
    out.push_back(rev);
  }
  return out;
}

bool bit_equal(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), 8 * a.size()) == 0;
}

TEST(ExtEphBulkAdd, StoresWhatOneAddPerPointStores) {
  // Appends after points already there, a run shuffled into the middle, and revolution numbers
  // left to default.
  const Points base = orbit_points(40);
  const Points later = orbit_points(300, 40);
  Points middle = orbit_points(39, 0);
  for (double& t : middle.times) t += 0.5 / 1440.0;
  std::mt19937 rng(7);
  std::vector<int> order(middle.times.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);
  Points shuffled;
  for (int i : order) {
    std::array<double, 6> s;
    std::copy_n(middle.pos_vel.begin() + 6 * i, 6, s.begin());
    shuffled.add(middle.times[i], s, middle.revs[i]);
  }

  for (const bool with_revs : {true, false}) {
    const int64_t one_by_one = new_ephemeris(), bulk = new_ephemeris();
    for (const Points* p : std::array<const Points*, 3>{&base, &later, &shuffled}) {
      for (int32_t i = 0; i < p->count(); ++i)
        ASSERT_EQ(ExtEphAddSatEphem(one_by_one, p->times[i], &p->pos_vel[6 * i], &p->pos_vel[6 * i + 3],
                                    with_revs ? p->revs[i] : 0),
                  0);
      ASSERT_EQ(ExtEphAddSatEphemBulk(bulk, p->count(), p->times.data(), p->pos_vel.data(),
                                      with_revs ? p->revs.data() : nullptr),
                0)
          << last_error();
      EXPECT_TRUE(bit_equal(answers(bulk), answers(one_by_one)));
    }
    // Velocities all zero select the site form of the interpolation on both.
    const int64_t site_one = new_ephemeris(), site_bulk = new_ephemeris();
    Points still = base;
    for (std::size_t i = 0; i < still.times.size(); ++i) std::fill_n(still.pos_vel.begin() + 6 * i + 3, 3, 0.0);
    for (int32_t i = 0; i < still.count(); ++i)
      ASSERT_EQ(ExtEphAddSatEphem(site_one, still.times[i], &still.pos_vel[6 * i], &still.pos_vel[6 * i + 3], 0), 0);
    ASSERT_EQ(ExtEphAddSatEphemBulk(site_bulk, still.count(), still.times.data(), still.pos_vel.data(), nullptr), 0);
    EXPECT_TRUE(bit_equal(answers(site_bulk), answers(site_one)));
    for (int64_t key : {one_by_one, bulk, site_one, site_bulk}) EXPECT_EQ(ExtEphRemoveSat(key), 0);
  }
}

// A long table built a block at a time, then blocks that interleave with only its last points,
// straddle its end, reach before its start, or interleave throughout: each still gives the table
// one add per point gives. The longer table's columns outgrow the heap into pages of their own.
TEST(ExtEphBulkAdd, MergesBlocksThatInterleaveWithALongTable) {
  const auto shifted = [](Points p, double minutes) {
    for (double& t : p.times) t += minutes / 1440.0;
    return p;
  };
  const auto every_other = [](const Points& p) {
    Points out;
    for (int32_t i = 0; i < p.count(); i += 2) {
      std::array<double, 6> s;
      std::copy_n(p.pos_vel.begin() + 6 * i, 6, s.begin());
      out.add(p.times[i], s, p.revs[i]);
    }
    return out;
  };
  for (const int block : {64, 2048}) {
    const int length = 40 * block;
    std::vector<Points> blocks;
    for (int b = 0; b < 40; ++b) blocks.push_back(orbit_points(block, block * b));
    blocks.push_back(shifted(orbit_points(5, length - 6), 0.5));     // among the last six points
    blocks.push_back(shifted(orbit_points(20, length - 10), 0.25));  // across the end
    blocks.push_back(shifted(orbit_points(7, -7), 0.0));             // before the start
    // Throughout: one add per point would move the whole table at every point of it.
    if (block == 64) blocks.push_back(every_other(shifted(orbit_points(length, 0), 0.75)));
    const int64_t one_by_one = new_ephemeris(), bulk = new_ephemeris();
    for (const Points& p : blocks) {
      for (int32_t i = 0; i < p.count(); ++i)
        ASSERT_EQ(ExtEphAddSatEphem(one_by_one, p.times[i], &p.pos_vel[6 * i], &p.pos_vel[6 * i + 3], p.revs[i]), 0);
      ASSERT_EQ(ExtEphAddSatEphemBulk(bulk, p.count(), p.times.data(), p.pos_vel.data(), p.revs.data()), 0)
          << last_error();
    }
    int32_t n = 0;
    ASSERT_EQ(ExtEphGetNumPts(bulk, &n), 0);
    EXPECT_EQ(n, length + 5 + 20 + 7 + (block == 64 ? length / 2 : 0));
    EXPECT_TRUE(bit_equal(answers(bulk), answers(one_by_one))) << block;
    EXPECT_EQ(ExtEphRemoveSat(one_by_one), 0);
    EXPECT_EQ(ExtEphRemoveSat(bulk), 0);
  }
}

struct Refusal {
  const char* name;
  std::function<void(Points&)> spoil;  // of five points after the stored ones
  std::string text;                    // after "ExtEphAddSatEphemBulk: "; K is the key
};

TEST(ExtEphBulkAdd, RefusesWhatASingleAddRefusesAndAddsNothing) {
  const std::vector<Refusal> cases = {
      {"time not finite", [](Points& p) { p.times[2] = NAN; }, "point 2: ds50 is not finite"},
      {"position not finite", [](Points& p) { p.pos_vel[6 * 3 + 1] = INFINITY; }, "point 3: position is not finite"},
      {"velocity not finite", [](Points& p) { p.pos_vel[6 * 4 + 5] = NAN; }, "point 4: velocity is not finite"},
      {"time already stored", [](Points& p) { p.times[3] = 27000.0 + 1.0 / 1440.0; },
       "key K already has a point at ds50 27000.000694444"},
      {"time twice in the call", [](Points& p) { p.times[4] = p.times[1]; }, "key K already has a point at ds50 "},
  };
  for (const Refusal& c : cases) {
    const int64_t key = new_ephemeris();
    const Points stored = orbit_points(10);
    ASSERT_EQ(ExtEphAddSatEphemBulk(key, stored.count(), stored.times.data(), stored.pos_vel.data(), stored.revs.data()), 0);
    const std::vector<double> before = answers(key);
    Points extra = orbit_points(5, 10);
    c.spoil(extra);
    EXPECT_EQ(ExtEphAddSatEphemBulk(key, extra.count(), extra.times.data(), extra.pos_vel.data(), extra.revs.data()), 1)
        << c.name;
    std::string expected = "ExtEphAddSatEphemBulk: " + c.text;
    if (const auto at = expected.find(" K "); at != std::string::npos) expected.replace(at, 3, " " + std::to_string(key) + " ");
    EXPECT_EQ(last_error().substr(0, expected.size()), expected) << c.name;
    EXPECT_TRUE(bit_equal(answers(key), before)) << c.name;
    EXPECT_EQ(ExtEphRemoveSat(key), 0);
  }
  // The repeated time is named as the single add that meets it second would name it.
  const int64_t key = new_ephemeris();
  Points twice = orbit_points(4);
  twice.times[3] = twice.times[1];
  EXPECT_EQ(ExtEphAddSatEphemBulk(key, 4, twice.times.data(), twice.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(ExtEphAddSatEphem(key, twice.times[0], &twice.pos_vel[0], &twice.pos_vel[3], 0), 0);
  EXPECT_EQ(ExtEphAddSatEphem(key, twice.times[1], &twice.pos_vel[6], &twice.pos_vel[9], 0), 0);
  const std::string single = last_error();
  EXPECT_EQ(ExtEphAddSatEphem(key, twice.times[3], &twice.pos_vel[18], &twice.pos_vel[21], 0), 1);
  std::string single_text = last_error();
  single_text.replace(0, std::strlen("ExtEphAddSatEphem"), "ExtEphAddSatEphemBulk");
  const int64_t fresh = new_ephemeris();
  EXPECT_EQ(ExtEphAddSatEphemBulk(fresh, 4, twice.times.data(), twice.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(last_error(), single_text.replace(single_text.find(std::to_string(key)), std::to_string(key).size(),
                                              std::to_string(fresh)));

  // Calls refused before any point is looked at.
  const Points p = orbit_points(3);
  EXPECT_EQ(ExtEphAddSatEphemBulk(key + 1000000, 3, p.times.data(), p.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(last_error(), "ExtEphAddSatEphemBulk: key " + std::to_string(key + 1000000) + " not found");
  EXPECT_EQ(ExtEphAddSatEphemBulk(fresh, -1, p.times.data(), p.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(ExtEphAddSatEphemBulk(fresh, 3, nullptr, p.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(ExtEphAddSatEphemBulk(fresh, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(DiagFailNextCall("ExtEphAddSatEphemBulk"), 0);
  EXPECT_EQ(ExtEphAddSatEphemBulk(fresh, 3, p.times.data(), p.pos_vel.data(), nullptr), 1);
  EXPECT_EQ(last_error(), "ExtEphAddSatEphemBulk: injected failure");
  int32_t n = -1;
  EXPECT_EQ(ExtEphGetNumPts(fresh, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ExtEphRemoveSat(key), 0);
  EXPECT_EQ(ExtEphRemoveSat(fresh), 0);
}

TEST(ExtEphBulkAdd, TakesTheWriteLockOnceForAllItsPoints) {
  const int64_t bulk = new_ephemeris(), one_by_one = new_ephemeris();
  const Points p = orbit_points(1440);
  const int64_t before = DiagGetStoreWriteCount(kExtEphStore);
  ASSERT_EQ(ExtEphAddSatEphemBulk(bulk, p.count(), p.times.data(), p.pos_vel.data(), p.revs.data()), 0);
  EXPECT_EQ(DiagGetStoreWriteCount(kExtEphStore) - before, 1);
  const int64_t middle = DiagGetStoreWriteCount(kExtEphStore);
  for (int32_t i = 0; i < p.count(); ++i)
    ASSERT_EQ(ExtEphAddSatEphem(one_by_one, p.times[i], &p.pos_vel[6 * i], &p.pos_vel[6 * i + 3], p.revs[i]), 0);
  EXPECT_EQ(DiagGetStoreWriteCount(kExtEphStore) - middle, p.count());
  // Reads write nothing.
  const int64_t read_from = DiagGetStoreWriteCount(kExtEphStore);
  answers(bulk);
  EXPECT_EQ(DiagGetStoreWriteCount(kExtEphStore), read_from);
  EXPECT_EQ(DiagGetStoreWriteCount(0), -1);
  EXPECT_EQ(ExtEphRemoveSat(bulk), 0);
  EXPECT_EQ(ExtEphRemoveSat(one_by_one), 0);
}

}  // namespace
