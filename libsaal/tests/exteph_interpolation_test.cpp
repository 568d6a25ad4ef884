// Interpolation of stored ephemerides: exactness at the points, accuracy on a two-body orbit, the
// window rule, Lagrange for site ephemerides and the edges of the span.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exteph_test_support.hpp"
#include "saal/DllMain.h"
#include "saal/ExtEphem.h"

namespace {

using exteph_test::KeplerOrbit;
using exteph_test::last_error;

class ExtEphInterpolation : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int64_t key : keys_) ExtEphRemoveSat(key);
  }

  int64_t new_ephemeris() {
    const int64_t key = ExtEphAddSat(99999, 27000.0, 6378.135, 0.07436691613317342, 1);
    EXPECT_GT(key, 0) << last_error();
    keys_.push_back(key);
    return key;
  }

  static void add(int64_t key, double t, const std::array<double, 6>& s, int32_t rev = 0) {
    ASSERT_EQ(ExtEphAddSatEphem(key, t, s.data(), s.data() + 3, rev), 0) << last_error();
  }

  struct State {
    int32_t status;
    double t_out;
    std::array<double, 3> pos, vel;
    int32_t rev;
  };
  static State at(int64_t key, double t) {
    State s{};
    s.t_out = -7.0;
    s.status = ExtEphDs50UTC(key, t, &s.t_out, s.pos.data(), s.vel.data(), &s.rev);
    return s;
  }

  // Times of a minute-by-minute sampling starting at t0.
  static std::vector<double> minute_grid(double t0, int n) {
    std::vector<double> t(n);
    for (int i = 0; i < n; ++i) t[i] = t0 + i / 1440.0;
    return t;
  }

  std::vector<int64_t> keys_;
};

TEST_F(ExtEphInterpolation, StoredPointsComeBackBitExact) {
  const KeplerOrbit orbit;
  const int64_t key = new_ephemeris();
  const std::vector<double> times = minute_grid(27000.0, 30);
  for (std::size_t i = 0; i < times.size(); ++i) add(key, times[i], orbit.state(times[i]), static_cast<int32_t>(100 + i));
  for (std::size_t i = 0; i < times.size(); ++i) {
    const State s = at(key, times[i]);
    ASSERT_EQ(s.status, 0) << last_error();
    const std::array<double, 6> want = orbit.state(times[i]);
    EXPECT_EQ(s.t_out, times[i]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(s.pos[k], want[k]) << "point " << i;
      EXPECT_EQ(s.vel[k], want[3 + k]) << "point " << i;
    }
    EXPECT_EQ(s.rev, static_cast<int32_t>(100 + i));
  }
}

TEST_F(ExtEphInterpolation, TwoBodyOrbitSampledEveryMinuteIsReproducedBetweenPoints) {
  // 8-point Hermite (degree 15) over 7 minutes of a 100-minute orbit: the truncation error is far
  // below the 1e-6 km that the day count's own resolution (3.6e-12 day, about 3e-6 km along
  // track) allows. Queries cover the first and last intervals too, where the 4-point window
  // (degree 7, 3 minutes) is still well below it.
  for (const KeplerOrbit orbit : {KeplerOrbit{}, KeplerOrbit{.a = 26560.0, .e = 0.7, .incl = 1.1}}) {
    const int64_t key = new_ephemeris();
    const std::vector<double> times = minute_grid(27000.0, 120);
    for (double t : times) add(key, t, orbit.state(t));
    double worst_pos = 0.0, worst_vel = 0.0;
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
      for (double f : {0.13, 0.5, 0.91}) {
        const double t = times[i] + f / 1440.0;
        const State s = at(key, t);
        ASSERT_EQ(s.status, 0) << last_error();
        const std::array<double, 6> want = orbit.state(t);
        for (int k = 0; k < 3; ++k) {
          worst_pos = std::max(worst_pos, std::abs(s.pos[k] - want[k]));
          worst_vel = std::max(worst_vel, std::abs(s.vel[k] - want[3 + k]));
        }
      }
    }
    EXPECT_LT(worst_pos, 1e-6) << "a = " << orbit.a;
    EXPECT_LT(worst_vel, 1e-9) << "a = " << orbit.a;
  }
}

TEST_F(ExtEphInterpolation, HermiteFollowsTheStoredVelocities) {
  // x moves on a line at the stored 1 km/s; y is 0 at every point but stored with 0.5 km/s. The
  // Hermite interpolant keeps the line in x and must leave y = 0 between the points to match the
  // y velocities; Lagrange through the positions alone would give y = 0.
  const int64_t key = new_ephemeris();
  // Steps of 1/1024 day (84.375 s) keep every time exact, so the line is exact too.
  const double step_days = 1.0 / 1024.0, step_s = 84.375;
  for (int i = 0; i < 8; ++i) add(key, 27000.0 + step_days * i, {7000.0 + step_s * i, 0, 0, 1.0, 0.5, 0});
  const State s = at(key, 27000.0 + step_days * 3.25);
  ASSERT_EQ(s.status, 0) << last_error();
  EXPECT_NEAR(s.pos[0], 7000.0 + step_s * 3.25, 1e-9);
  EXPECT_NEAR(s.vel[0], 1.0, 1e-12);
  EXPECT_GT(std::abs(s.pos[1]), 0.1);
}

TEST_F(ExtEphInterpolation, SiteEphemerisWithZeroVelocitiesUsesLagrangeAndItsDerivative) {
  // A cubic in time is reproduced exactly by the degree-7 Lagrange polynomial, velocity being its
  // derivative; a Hermite interpolant that trusted the zero velocities would bend away from it.
  auto cubic = [](double sec) { return std::array<double, 2>{100.0 + 0.5 * sec - 2e-5 * sec * sec + 3e-9 * sec * sec * sec,
                                                              0.5 - 4e-5 * sec + 9e-9 * sec * sec}; };
  const int64_t key = new_ephemeris();
  const std::vector<double> times = minute_grid(27000.0, 12);
  for (double t : times) {
    const double sec = (t - 27000.0) * 86400.0;
    add(key, t, {cubic(sec)[0], -cubic(sec)[0], 6378.0, 0.0, 0.0, 0.0});
  }
  for (double t : {times[0], times[2] + 0.3 / 1440.0, times[5], times[10] + 0.77 / 1440.0, times[11]}) {
    const State s = at(key, t);
    ASSERT_EQ(s.status, 0) << last_error();
    const double sec = (t - 27000.0) * 86400.0;
    EXPECT_NEAR(s.pos[0], cubic(sec)[0], 1e-8);
    EXPECT_NEAR(s.pos[1], -cubic(sec)[0], 1e-8);
    EXPECT_NEAR(s.pos[2], 6378.0, 1e-9);
    EXPECT_NEAR(s.vel[0], cubic(sec)[1], 1e-10);
    EXPECT_NEAR(s.vel[1], -cubic(sec)[1], 1e-10);
    EXPECT_NEAR(s.vel[2], 0.0, 1e-12);
  }
  // At a stored time the position is the stored one, bit for bit.
  const State node = at(key, times[4]);
  const double sec4 = (times[4] - 27000.0) * 86400.0;
  EXPECT_EQ(node.pos[0], cubic(sec4)[0]);
  EXPECT_NEAR(node.vel[0], cubic(sec4)[1], 1e-10);
}

TEST_F(ExtEphInterpolation, WindowIsChosenByTheIntervalAndWhatTheTableHolds) {
  // Zero everywhere except a unit spike at one point: the result is exactly zero when the spike is
  // outside the query's window and non-zero when it is inside. In a 20-point table, positions alone
  // (a site ephemeris) take k-3..k+4 for the interval [t_k, t_k+1], shifted to stay within 0..19;
  // with velocities (the spike is then a velocity) the window narrows to stay centred near the ends:
  // 0..3 for intervals 0 and 1, 0..5 for interval 2, and mirrored at the other end.
  struct Case {
    int spike;
    int interval;
    bool spike_in_window;
  };
  const std::vector<Case> lagrange_cases = {{10, 5, false}, {10, 6, true},  {10, 13, true}, {10, 14, false},
                                 {0, 3, true},   {0, 4, false},  {19, 14, false}, {19, 15, true},
                                 {19, 18, true}, {11, 18, false}, {12, 18, true}, {7, 0, true}, {8, 0, false}};
  const std::vector<Case> hermite_cases = {{10, 5, false}, {10, 6, true},  {10, 13, true}, {10, 14, false},
                                {3, 0, true},   {4, 0, false},  {3, 1, true},   {4, 1, false},
                                {5, 2, true},   {6, 2, false},  {7, 3, true},   {8, 3, false},
                                {16, 18, true}, {15, 18, false}, {15, 17, false}, {14, 16, true},
                                {13, 16, false}, {12, 15, true}, {11, 15, false}};
  const std::vector<double> times = minute_grid(27000.0, 20);
  for (const bool in_velocity : {false, true}) {
    for (const Case& c : in_velocity ? hermite_cases : lagrange_cases) {
      const int64_t key = new_ephemeris();
      for (int i = 0; i < 20; ++i) {
        const double spike = i == c.spike ? 1.0 : 0.0;
        add(key, times[i], in_velocity ? std::array<double, 6>{0, 0, 0, spike, 0, 0}
                                       : std::array<double, 6>{spike, 0, 0, 0, 0, 0});
      }
      const State s = at(key, times[c.interval] + 0.4 / 1440.0);
      ASSERT_EQ(s.status, 0) << last_error();
      if (c.spike_in_window)
        EXPECT_NE(s.pos[0], 0.0) << "spike " << c.spike << " interval " << c.interval << " velocity " << in_velocity;
      else
        EXPECT_EQ(s.pos[0], 0.0) << "spike " << c.spike << " interval " << c.interval << " velocity " << in_velocity;
    }
  }
}

TEST_F(ExtEphInterpolation, VelocitiesSlightlyOffThePositionsDerivativeAreNotMagnifiedAtTheEnds) {
  // Stored velocities 2e-5 km/s off the positions' derivative, as SGP4's are in LEO, at 10-minute
  // steps over a day. A degree-15 window lying wholly on one side of the first or last interval
  // turns that into a fifth of a kilometre; the narrower end windows keep those intervals within
  // ten metres, some seven times the error of the interior, where the window is centred.
  const KeplerOrbit orbit{.a = 6780.0, .e = 0.0005};
  const std::array<double, 3> velocity_bias = {1.2e-5, -1.1e-5, 1.2e-5};
  const int64_t key = new_ephemeris();
  const int n = 145;
  std::vector<double> times(n);
  for (int i = 0; i < n; ++i) {
    times[i] = 27000.0 + i / 144.0;
    std::array<double, 6> s = orbit.state(times[i]);
    for (int k = 0; k < 3; ++k) s[3 + k] += velocity_bias[k];
    add(key, times[i], s);
  }
  double interior = 0.0, ends = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    for (double f : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      const double t = times[i] + f / 144.0;
      const State s = at(key, t);
      ASSERT_EQ(s.status, 0) << last_error();
      const std::array<double, 6> want = orbit.state(t);
      const double error = std::hypot(s.pos[0] - want[0], s.pos[1] - want[1], s.pos[2] - want[2]);
      double& worst = (i < 3 || i >= n - 4) ? ends : interior;
      worst = std::max(worst, error);
    }
  }
  EXPECT_GT(interior, 1e-4);  // the bias is felt, so the comparison below means something
  EXPECT_LT(ends, 8.0 * interior) << "interior " << interior;
  EXPECT_LT(ends, 0.02);
}

TEST_F(ExtEphInterpolation, FewerThanEightPointsUseThemAll) {
  // With 3 points the Lagrange polynomial is the parabola through all three.
  const int64_t key = new_ephemeris();
  const double t0 = 27000.0, step = 0.25;
  auto parabola = [](double x) { return 5.0 + 2.0 * x + 3.0 * x * x; };  // x in steps
  for (int i = 0; i < 3; ++i) add(key, t0 + step * i, {parabola(i), 0, 0, 0, 0, 0});
  const State s = at(key, t0 + step * 1.6);
  ASSERT_EQ(s.status, 0) << last_error();
  EXPECT_NEAR(s.pos[0], parabola(1.6), 1e-10);
  EXPECT_NEAR(s.vel[0], (2.0 + 6.0 * 1.6) / (step * 86400.0), 1e-13);
  // Two points: a straight line between them.
  const int64_t two = new_ephemeris();
  add(two, t0, {1.0, 2.0, 3.0, 0, 0, 0});
  add(two, t0 + 1.0, {3.0, 2.0, -1.0, 0, 0, 0});
  const State mid = at(two, t0 + 0.25);
  EXPECT_NEAR(mid.pos[0], 1.5, 1e-12);
  EXPECT_NEAR(mid.pos[2], 2.0, 1e-12);
  EXPECT_NEAR(mid.vel[0], 2.0 / 86400.0, 1e-18);
}

TEST_F(ExtEphInterpolation, SpanEdgesAllowOneTenthOfANanodayAndNoMore) {
  const KeplerOrbit orbit;
  const int64_t key = new_ephemeris();
  const double first = 27000.0, last = 27000.5;
  for (int i = 0; i <= 4; ++i) add(key, first + 0.125 * i, orbit.state(first + 0.125 * i), 7 + i);
  // Inside the tolerance the end window is evaluated (slightly extrapolated), not clamped.
  const State before = at(key, first - 0.9e-10);
  ASSERT_EQ(before.status, 0) << last_error();
  EXPECT_EQ(before.t_out, first - 0.9e-10);
  EXPECT_EQ(before.rev, 7);  // the first point's revolution number before the first point
  const State after = at(key, last + 0.9e-10);
  ASSERT_EQ(after.status, 0) << last_error();
  EXPECT_EQ(after.rev, 11);
  const std::array<double, 6> at_last = orbit.state(last);
  EXPECT_NE(after.pos[0], at_last[0]);
  EXPECT_NEAR(after.pos[0], at_last[0], 1e-3);

  struct Outside {
    double t;
    const char* text;
  };
  const Outside outside[] = {{first - 2e-10, "ds50 26999.9999999998 is outside 27000..27000.5"},
                             {last + 2e-10, "ds50 27000.5000000002 is outside 27000..27000.5"},
                             {-1.0, "ds50 -1 is outside 27000..27000.5"}};
  for (const Outside& o : outside) {
    State s = at(key, o.t);
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.t_out, -7.0);  // outputs untouched
    EXPECT_EQ(last_error(), "ExtEphDs50UTC: " + std::string(o.text) + " of key " + std::to_string(key));
  }
  EXPECT_EQ(at(key, std::nan("")).status, 1);
  EXPECT_EQ(last_error(), "ExtEphDs50UTC: ds50 is not finite");
  EXPECT_EQ(at(key, INFINITY).status, 1);
  EXPECT_EQ(last_error(), "ExtEphDs50UTC: ds50 is not finite");
}

TEST_F(ExtEphInterpolation, SinglePointAnswersOnlyAtItsOwnTime) {
  const int64_t key = new_ephemeris();
  add(key, 27000.25, {1, 2, 3, 4, 5, 6}, 42);
  const State s = at(key, 27000.25);
  ASSERT_EQ(s.status, 0) << last_error();
  EXPECT_EQ(s.pos, (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(s.vel, (std::array<double, 3>{4, 5, 6}));
  EXPECT_EQ(s.rev, 42);
  EXPECT_EQ(at(key, 27000.25 + 1e-11).status, 1);
  EXPECT_EQ(last_error(), "ExtEphDs50UTC: ds50 27000.25000000001 is outside 27000.25..27000.25 of key " + std::to_string(key));
}

TEST_F(ExtEphInterpolation, RevolutionNumberIsThatOfTheLastPointAtOrBeforeTheTime) {
  const int64_t key = new_ephemeris();
  const KeplerOrbit orbit;
  const std::vector<double> times = minute_grid(27000.0, 10);
  for (std::size_t i = 0; i < times.size(); ++i) add(key, times[i], orbit.state(times[i]), static_cast<int32_t>(i * 10));
  EXPECT_EQ(at(key, times[3] + 0.999 / 1440.0).rev, 30);
  EXPECT_EQ(at(key, times[4]).rev, 40);
  EXPECT_EQ(at(key, times[9]).rev, 90);  // last point: the window is clamped, the number is not
}

}  // namespace
