#include "src/bodies/satellite_access_report.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "src/foundation/thread_pool.hpp"
#include "src/sites/site_ephemeris.hpp"

namespace vorantis {

using SiteAccesses = vb::Result<std::optional<std::vector<HorizonAccess>>>;

SiteAccesses satellite_observatory_access_fold(const Ephemeris& satellite_ephemeris, const HorizonScanTrack& track,
                                               const Observatory& site, const Epoch& start, const Epoch& end,
                                               const EphemerisSampling& sampling, double min_el,
                                               double min_duration_days) {
  // Handed back when it goes out of scope, also when the search aborts.
  const Ephemeris site_ephemeris = observatory_sample_ephemeris(site, start, end, sampling);
  return ephemeris_get_horizon_accesses(satellite_ephemeris, site_ephemeris, min_el, min_duration_days, track);
}

vb::Result<std::optional<HorizonAccessReport>> satellite_get_observatory_access_report(
    const Satellite& satellite, const std::vector<Observatory>& observatories, const Epoch& start, const Epoch& end,
    double min_el, double min_duration_days) {
  using Found = std::optional<HorizonAccessReport>;
  vb::Result<void> usable = horizon_scan_check(start.days_since_1950, end.days_since_1950, min_duration_days);
  if (!usable.ok()) return std::move(usable).error();
  vb::Result<EphemerisSampling> sampling =
      ephemeris_sampling(start, end, std::min(min_duration_days, kAccessEphemerisMaxStep));
  if (!sampling.ok()) return std::move(sampling).error();

  // Made here, read by every worker at once; handed back when the call ends, however it ends.
  const std::optional<Ephemeris> satellite_ephemeris =
      satellite_sample_ephemeris(satellite, start, end, sampling.value());
  if (!satellite_ephemeris) return Found();
  // Every site scans the same times: the satellite is interpolated there once for all of them.
  // An ephemeris is made only for a satellite with a propagator.
  vb::Result<HorizonScanTrack> track =
      horizon_scan_track_from_sgp4(*satellite_ephemeris, *satellite.propagator, min_duration_days);
  if (!track.ok()) return std::move(track).error();

  std::vector<std::optional<SiteAccesses>> per_site(observatories.size());
  vb::pool::parallel_for(observatories.size(), [&](std::size_t i) {
    per_site[i] = satellite_observatory_access_fold(*satellite_ephemeris, track.value(), observatories[i], start,
                                                    end, sampling.value(), min_el, min_duration_days);
  });

  HorizonAccessReport report{{}, start, end, min_el, min_duration_days};
  for (std::optional<SiteAccesses>& site : per_site) {
    if (!site->ok()) return std::move(*site).error();
    if (std::optional<std::vector<HorizonAccess>>& accesses = site->value())
      std::move(accesses->begin(), accesses->end(), std::back_inserter(report.accesses));
  }
  return Found(std::move(report));
}

}  // namespace vorantis
