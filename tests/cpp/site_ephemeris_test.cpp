// Site ephemerides: where their points fall over a span, and the steps and spans they refuse
// rather than loop on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core_test_support.hpp"
#include "src/sites/site_ephemeris.hpp"
#include "src/time/epoch_conversions.hpp"

namespace {

using namespace vorantis;

// The ephemeris key store, counted next to the TLE (1) and SGP4 (2) stores of the support header.
constexpr int32_t kEphemerisStore = 3;

class SiteEphemeris : public core_test::KeyLeakCheck {
 protected:
  void SetUp() override {
    // The base counts are taken first and its teardown runs last, after the ephemeris check, since
    // it disarms any pending injected failure.
    KeyLeakCheck::SetUp();
    ephemerides_before_ = DiagGetLiveKeyCount(kEphemerisStore);
  }
  void TearDown() override {
    EXPECT_EQ(DiagGetLiveKeyCount(kEphemerisStore), ephemerides_before_) << "ephemeris keys leaked";
    KeyLeakCheck::TearDown();
  }

  const Observatory site = observatory_new(40.43, -4.25, 0.83).value();
  // Start count in days since 1950, a quarter of a day past midnight.
  static constexpr double kStart = 25880.25;

 private:
  int64_t ephemerides_before_ = 0;
};

TEST_F(SiteEphemeris, HoldsTheSitePositionsAtTheCappedStep) {
  // Half a day is more than a quarter of the one-day span: the points come every 6 hours.
  Ephemeris ephemeris = vb::unwrap(
      observatory_get_ephemeris(site, Epoch{kStart, TimeSystem::UTC}, Epoch{kStart + 1.0, TimeSystem::UTC}, 0.5));
  EXPECT_EQ(ephemeris.satellite_id, site.id);
  EXPECT_EQ(ephemeris.norad_id, kEphemerisSatelliteNumber);
  // A 0.25-day step over one day gives points at 0, 0.25, 0.5, 0.75 and 1.0 days: five.
  EXPECT_EQ(vb::unwrap(ext_eph_point_count(ephemeris.key)), 5);
  const auto [first, last] = vb::unwrap(ext_eph_start_end(ephemeris.key));
  // The first point sits exactly on the start; the last only to 1e-10 days, after accumulated
  // steps.
  EXPECT_EQ(first, kStart);
  EXPECT_NEAR(last, kStart + 1.0, 1e-10);
  for (int i = 0; i <= 4; ++i) {
    const double t = kStart + 0.25 * i;
    const EphemerisPoint point = vb::unwrap(ext_eph_state_at(ephemeris.key, t));
    const std::array<double, 3> expected = observatory_teme_position(site, t);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(point.position[k], expected[k], 1e-9) << i;
  }
}

TEST_F(SiteEphemeris, SpansTheInstantsOfItsEnds) {
  // A TAI span is stored at its UTC counts: the first point 37 s before the same count read as UTC.
  const Epoch start{kStart, TimeSystem::TAI}, end{kStart + 1.0, TimeSystem::TAI};
  Ephemeris ephemeris = vb::unwrap(observatory_get_ephemeris(site, start, end, 0.1));
  const auto [first, last] = vb::unwrap(ext_eph_start_end(ephemeris.key));
  EXPECT_EQ(first, vb::unwrap(epoch_to_system(start, TimeSystem::UTC)).days_since_1950);
  EXPECT_NEAR(last, vb::unwrap(epoch_to_system(end, TimeSystem::UTC)).days_since_1950, 1e-10);
  // TAI runs 37 s ahead of UTC here, so the stored first count lies 37 s, about 4.3e-4 days, below
  // kStart.
  EXPECT_NEAR((kStart - first) * 86400.0, 37.0, 1e-6);
}

TEST_F(SiteEphemeris, AnEmptyOrBackwardSpanHoldsTheStartAlone) {
  for (const double end : {kStart, kStart - 1.0}) {
    Ephemeris ephemeris = vb::unwrap(
        observatory_get_ephemeris(site, Epoch{kStart, TimeSystem::UTC}, Epoch{end, TimeSystem::UTC}, 0.01));
    // An end equal to or before the start still yields one point rather than an error.
    EXPECT_EQ(vb::unwrap(ext_eph_point_count(ephemeris.key)), 1) << end - kStart;
  }
}

// Zero, negative, NaN, infinite and 1e-13-day steps are refused, a zero step even over an empty
// span, as are a NaN end and 1000 days at 1e-5, about 1e8 points; each gives a ValueError.
TEST_F(SiteEphemeris, StepsAndSpansThatCouldNotEndAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double end;
    double step;
  };
  for (const Case c : {Case{kStart + 1.0, 0.0}, Case{kStart + 1.0, -0.01}, Case{kStart + 1.0, nan},
                       Case{kStart + 1.0, inf}, Case{kStart + 1.0, 1e-13}, Case{kStart, 0.0}, Case{nan, 0.01},
                       Case{kStart + 1000.0, 1e-5}}) {
    vb::Result<Ephemeris> refused =
        observatory_get_ephemeris(site, Epoch{kStart, TimeSystem::UTC}, Epoch{c.end, TimeSystem::UTC}, c.step);
    ASSERT_FALSE(refused.ok()) << c.end << " " << c.step;
    EXPECT_EQ(refused.error().kind, vb::ErrorKind::ValueError);
  }
}

}  // namespace
