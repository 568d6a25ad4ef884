// The passes of a satellite above a site's elevation threshold, found from their two ephemerides.
#pragma once

#include <optional>
#include <vector>

#include "binding/vb/outcome.hpp"
#include "src/elements/ephemeris/ephemeris.hpp"
#include "src/events/horizon_access.hpp"

namespace vorantis {

// Scans the satellite ephemeris's span in steps of half `min_duration_days` and refines every
// crossing of `min_el` (degrees) inside the step that brackets it. A pass runs from a rise (or
// from the span's start when the satellite is up there) to the next set and is kept when it lasts
// at least `min_duration_days`; a pass still in progress at the end is left out, except that a
// satellite up over the whole span, with no crossing at all, gives the one access start -> end.
// Epochs are UTC. Absent when either ephemeris has no state at the span's start; a state missing
// later ends the scan (or gives up the one crossing being refined) and keeps what was found.
// ValueError for a minimum duration that is not a finite number of days above 0, or a scan the
// sampling guard refuses. Reads libsaal only: safe on pool workers, also with other searches
// reading the same ephemerides. A failure to read the satellite ephemeris's span is an internal
// abort.
// The refusals of the search for a scan from `start` to `end` (UTC day counts): callers that
// build the ephemerides themselves check them before building anything.
vb::Result<void> horizon_scan_check(double start, double end, double min_duration_days);

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(const Ephemeris& satellite,
                                                                                     const Ephemeris& site,
                                                                                     double min_el,
                                                                                     double min_duration_days);

// The satellite's states at the scan's sample times, read once for a search of one satellite
// ephemeris against many sites: each site's scan then interpolates only its own ephemeris there.
struct HorizonScanTrack {
  int64_t satellite_key = 0;
  double step = 0.0;  // days
  std::vector<std::optional<EphemerisPoint>> points;  // at start, start + step, ...; absent: no state
};

// The track of a scan with this minimum duration; the refusals of horizon_scan_check. A failure to
// read the ephemeris's span is an internal abort.
vb::Result<HorizonScanTrack> horizon_scan_track(const Ephemeris& satellite, double min_duration_days);

// The search above, reading the satellite's scan samples from `track` (made for this satellite
// ephemeris and minimum duration): the same accesses, to the last bit.
vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track);

}  // namespace vorantis
