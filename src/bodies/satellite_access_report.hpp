// A satellite's passes over a list of ground sites, the sites searched in parallel.
#pragma once

#include <optional>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/ephemeris/horizon_access_search.hpp"
#include "src/events/horizon_access_report.hpp"
#include "src/sites/observatory.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {

// The widest spacing of the report's temporary ephemerides, whatever the minimum duration: their
// interpolation, not the scan, decides how well the crossings are placed.
inline constexpr double kAccessEphemerisMaxStep = 5 * kDaysPerMinute;

// One site's share of the report: its ephemeris over the span, sampled as `sampling` says, the
// search against the satellite's ephemeris (its scan samples read from `track`), and the site
// ephemeris handed back. Absent when the search is. Runs on pool workers.
vb::Result<std::optional<std::vector<HorizonAccess>>> satellite_observatory_access_fold(
    const Ephemeris& satellite_ephemeris, const HorizonScanTrack& track, const Observatory& site,
    const Epoch& start, const Epoch& end, const EphemerisSampling& sampling, double min_el,
    double min_duration_days);

// The accesses of every site, in the sites' order, each site's in the order found; the span and
// thresholds as given. Absent when the satellite has no ephemeris over the span. ValueError for a
// minimum duration or span the search or the sampling refuse, before anything is propagated. An
// internal abort in any site's search is raised again here once every ephemeris is handed back.
vb::Result<std::optional<HorizonAccessReport>> satellite_get_observatory_access_report(
    const Satellite& satellite, const std::vector<Observatory>& observatories, const Epoch& start, const Epoch& end,
    double min_el, double min_duration_days);

}  // namespace vorantis
