#include "src/bodies/constellation_access_report.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "src/foundation/thread_pool.hpp"
#include "src/bodies/constellation_operations.hpp"
#include "src/bodies/satellite_access_report.hpp"
#include "src/ephemeris/horizon_access_search.hpp"
#include "src/sites/site_ephemeris.hpp"

namespace vorantis {

using MemberAccesses = vb::Result<std::optional<std::vector<HorizonAccess>>>;

vb::Result<HorizonAccessReport> constellation_horizon_access_report(const Constellation& constellation,
                                                                    const Observatory& site, const Epoch& start,
                                                                    const Epoch& end, double min_el,
                                                                    double min_duration_days) {
  vb::Result<void> usable = horizon_scan_check(start.days_since_1950, end.days_since_1950, min_duration_days);
  if (!usable.ok()) return std::move(usable).error();
  vb::Result<EphemerisSampling> sampling =
      ephemeris_sampling(start, end, std::min(min_duration_days, kAccessEphemerisMaxStep));
  if (!sampling.ok()) return std::move(sampling).error();

  // Declared first so that it is handed back last, after every member's, however the call ends.
  const Ephemeris site_ephemeris = observatory_sample_ephemeris(site, start, end, sampling.value());
  // Every member scans the same times against the same site: its look there is worked out once.
  // The ephemerides' span, in the UTC counts they were sampled at (ephemeris_sampling checked it).
  const UtcSpan span = vb::unwrap(ephemeris_utc_span(start, end));
  const HorizonSiteTrack site_track = horizon_site_track(site_ephemeris, span.start, span.end, min_duration_days);
  const std::vector<MemberEphemeris> members =
      constellation_member_ephemerides(constellation, start, end, sampling.value());

  std::vector<std::optional<MemberAccesses>> per_member(members.size());
  vb::pool::parallel_for(members.size(), [&](std::size_t i) {
    const Ephemeris& ephemeris = members[i].ephemeris;
    // An ephemeris is made only for a member with a propagator.
    vb::Result<HorizonScanTrack> track =
        horizon_scan_track_from_sgp4(ephemeris, *members[i].satellite->propagator, min_duration_days);
    if (!track.ok()) {
      per_member[i] = MemberAccesses(std::move(track).error());
      return;
    }
    per_member[i] = ephemeris_get_horizon_accesses(ephemeris, site_ephemeris, min_el, min_duration_days,
                                                   track.value(), site_track);
  });

  HorizonAccessReport report{{}, start, end, min_el, min_duration_days};
  for (std::optional<MemberAccesses>& member : per_member) {
    if (!member->ok()) return std::move(*member).error();
    if (std::optional<std::vector<HorizonAccess>>& accesses = member->value())
      std::move(accesses->begin(), accesses->end(), std::back_inserter(report.accesses));
  }
  return report;
}

}  // namespace vorantis
