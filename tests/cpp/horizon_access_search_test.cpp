// The horizon search fed with SGP4's own states at the scan's times and the site's look worked out
// beforehand: the accesses of the plain search of the two ephemerides, to the last bit, also when
// the track's points are not what they claim to be.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "src/bodies/satellite.hpp"
#include "src/ephemeris/horizon_access_search.hpp"
#include "src/sites/site_ephemeris.hpp"

namespace {

using namespace vorantis;

using HorizonTracks = core_test::KeyLeakCheck;

constexpr double kMinEl = 10.0;
constexpr double kMinDuration = 2.0 / 1440.0;

std::vector<std::array<double, 14>> flattened(const std::vector<HorizonAccess>& accesses) {
  std::vector<std::array<double, 14>> out;
  for (const HorizonAccess& a : accesses) {
    std::array<double, 14> row{};
    std::size_t k = 0;
    for (const HorizonState* s : {&a.start, &a.end}) {
      const HorizonElements& e = s->elements;
      for (double v : {s->epoch.days_since_1950, e.azimuth, e.elevation, *e.range, *e.range_rate, *e.azimuth_rate,
                       *e.elevation_rate})
        row[k++] = v;
    }
    out.push_back(row);
  }
  return out;
}

// What becomes of a track point: kept, moved along x, or dropped.
struct Corruption {
  std::string name;
  std::function<void(std::optional<EphemerisPoint>&, std::size_t)> apply;
};

TEST_F(HorizonTracks, GiveThePlainSearchsAccessesWhateverTheTrackPointsHold) {
  Satellite satellite = satellite_from_tle(core_test::iss());
  const Epoch start = satellite.keplerian_state->epoch;
  const Epoch end{start.days_since_1950 + 1.0, TimeSystem::UTC};
  const EphemerisSampling sampling = vb::unwrap(ephemeris_sampling(start, end, kMinDuration));
  std::optional<Ephemeris> ephemeris = satellite_sample_ephemeris(satellite, start, end, sampling);
  ASSERT_TRUE(ephemeris.has_value());
  const Observatory site = vb::unwrap(observatory_new(40.43, -4.25, 0.83));
  const Ephemeris site_ephemeris = observatory_sample_ephemeris(site, start, end, sampling);

  const std::vector<HorizonAccess> plain =
      *vb::unwrap(ephemeris_get_horizon_accesses(*ephemeris, site_ephemeris, kMinEl, kMinDuration));
  ASSERT_GE(plain.size(), 3u);
  const HorizonSiteTrack site_track =
      horizon_site_track(site_ephemeris, start.days_since_1950, end.days_since_1950, kMinDuration);
  const HorizonScanTrack sgp4 =
      vb::unwrap(horizon_scan_track_from_sgp4(*ephemeris, *satellite.propagator, kMinDuration));
  ASSERT_GT(sgp4.allowance_km, 0.0);

  const std::vector<Corruption> corruptions{
      {"as made", [](std::optional<EphemerisPoint>&, std::size_t) {}},
      {"within the allowance", [&](std::optional<EphemerisPoint>& p, std::size_t) {
         if (p) p->position[0] += 0.9 * sgp4.allowance_km;
       }},
      // Far enough to put whole passes on the wrong side: the search must notice and start again.
      {"far off every seventh point", [](std::optional<EphemerisPoint>& p, std::size_t i) {
         if (p && i % 7 == 3) p->position[0] += 3000.0;
       }},
      {"missing", [](std::optional<EphemerisPoint>& p, std::size_t i) {
         if (i % 5 == 1) p.reset();
       }}};
  for (const Corruption& c : corruptions) {
    HorizonScanTrack track = sgp4;
    for (std::size_t i = 0; i < track.points.size(); ++i) c.apply(track.points[i], i);
    const auto found = vb::unwrap(
        ephemeris_get_horizon_accesses(*ephemeris, site_ephemeris, kMinEl, kMinDuration, track, site_track));
    ASSERT_TRUE(found.has_value()) << c.name;
    EXPECT_EQ(flattened(*found), flattened(plain)) << c.name;
  }
  satellite.release();
}

}  // namespace
