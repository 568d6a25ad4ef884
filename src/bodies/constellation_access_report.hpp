// Every member's passes over one ground site, the members sampled and searched in parallel.
#pragma once

#include "src/foundation/outcome.hpp"
#include "src/bodies/constellation.hpp"
#include "src/events/horizon_access_report.hpp"
#include "src/sites/observatory.hpp"

namespace vorantis {

// The accesses of every member that has an ephemeris over the span, concatenated in member order,
// each member's in the order found; the span and thresholds as given. The temporary ephemerides
// are sampled as a satellite's own access report samples them (at most five minutes apart), so
// each member's accesses are those of its own report against the site, to the last bit. The site
// ephemeris is made on the calling thread, once for all members. ValueError for a minimum
// duration or span the search or the sampling refuse, before anything is propagated. An internal
// abort in a member's work is raised again here once every ephemeris is handed back.
vb::Result<HorizonAccessReport> constellation_horizon_access_report(const Constellation& constellation,
                                                                    const Observatory& site, const Epoch& start,
                                                                    const Epoch& end, double min_el,
                                                                    double min_duration_days);

}  // namespace vorantis
