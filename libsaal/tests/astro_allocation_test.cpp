// The geometry and rotation functions run in the inner loops of the parallel searches: they must
// not touch the heap. This file counts operator new calls made by the counting thread (the
// replacement forwards to malloc, so the rest of the test binary behaves as before).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "saal/AstroFunc.h"
#include "saal/ExtEphem.h"

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void* counted_allocation(std::size_t size) {
  if (t_counting) ++t_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocation(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_allocation(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void exercise_hot_paths(double t) {
  const double r[3] = {-6045.0, -3490.0, 2500.0}, v[3] = {-3.457, 6.618, 2.533};
  const double sen[3] = {-1200.0, -4800.0, 4000.0};
  double a[3], b[3], topo[10], llh[3], az, el;
  ECIToTopoComps(1.2, 39.0, sen, r, v, topo);
  XYZToLLH(1.2, r, llh);
  XYZToLLHTime(t, r, llh);
  LLHToXYZTime(t, llh, a);
  ECIToEFGTime(t, r, v, a, b);
  EFGToECITime(t, r, v, a, b);
  EFGToECRTime(t, r, v, a, b);
  ECRToEFGTime(t, r, v, a, b);
  RotJ2KToDate(0, 106, t, r, v, a, b);
  RotDateToJ2K(0, 106, t, r, v, a, b);
  RaDecToAzEl(1.2, 39.0, -105.0, 10.0, 20.0, &az, &el);
  RaDecToAzElTime(t, 39.0, -105.0, 10.0, 20.0, &az, &el);
  double kep[6];
  PosVelToKep(r, v, kep);
  KepToPosVel(kep, a, b);
}

TEST(AstroAllocation, HotPathsDoNotAllocate) {
  exercise_hot_paths(27033.5);  // first calls may build process tables
  t_allocations = 0;
  t_counting = true;
  for (double t : {9312.0, 18263.5, 27033.5, 27033.75, 36525.0}) exercise_hot_paths(t);
  t_counting = false;
  EXPECT_EQ(t_allocations, 0);
}

TEST(AstroAllocation, EphemerisQueriesDoNotAllocate) {
  // Both interpolation forms: a table with velocities (Hermite) and a site table without (Lagrange).
  for (const double speed : {7.5, 0.0}) {
    const int64_t key = ExtEphAddSat(99999, 27000.0, 6378.135, 0.07436691613317342, 1);
    ASSERT_GT(key, 0);
    for (int i = 0; i < 20; ++i) {
      const double p[3] = {7000.0, 7.5 * 60.0 * i, 0.0}, v[3] = {0.0, speed, 0.0};
      ASSERT_EQ(ExtEphAddSatEphem(key, 27000.0 + i / 1440.0, p, v, i), 0);
    }
    double t, p[3], v[3];
    int32_t rev;
    t_allocations = 0;
    t_counting = true;
    for (double q : {27000.0, 27000.0 - 5e-11, 27000.0 + 3.3 / 1440.0, 27000.0 + 7.0 / 1440.0, 27000.0 + 19.0 / 1440.0})
      EXPECT_EQ(ExtEphDs50UTC(key, q, &t, p, v, &rev), 0);
    t_counting = false;
    EXPECT_EQ(t_allocations, 0) << "speed " << speed;
    EXPECT_EQ(ExtEphRemoveSat(key), 0);
  }
}

TEST(AstroAllocation, TheCounterSeesLibraryAllocations) {
  // A failure builds its last-error text on the heap: proof that the count above can fail.
  const double bad[6] = {7000.0, 1.0, 0.0, 0.0, 0.0, 0.0};
  double r[3], v[3];
  t_allocations = 0;
  t_counting = true;
  KepToPosVel(bad, r, v);
  t_counting = false;
  EXPECT_GT(t_allocations, 0);
}

}  // namespace
