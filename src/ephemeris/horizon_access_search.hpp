// The passes of a satellite above a site's elevation threshold, found from their two ephemerides.
#pragma once

#include <optional>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/ephemeris/ephemeris.hpp"
#include "src/elements/site_geometry.hpp"
#include "src/propagation/inertial_propagator.hpp"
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
  // How far a point may lie from the ephemeris's own state at its time: 0 for points read from the
  // ephemeris. With an allowance, the search reads the ephemeris itself wherever a point that far
  // off could be on the other side of the threshold, and for every horizon it reports, so the
  // accesses stay those of the ephemeris; an absent point then only means "read the ephemeris".
  double allowance_km = 0.0;
};

// The track of a scan with this minimum duration; the refusals of horizon_scan_check. A failure to
// read the ephemeris's span is an internal abort.
vb::Result<HorizonScanTrack> horizon_scan_track(const Ephemeris& satellite, double min_duration_days);

// A track of SGP4's own states at the scan's times, through one batch call, in place of the
// ephemeris's interpolated ones, for a near-circular set (eccentricity under 0.1); for any other set,
// the track read from the ephemeris. The reports' ephemerides are sampled by SGP4 at most five
// minutes apart, and for near-circular orbits their interpolation lies within metres of SGP4
// between samples (under 9 m on the project's sample catalogue at five minutes; the error grows
// with the orbit's angular rate, which a near-circular orbit above the Earth keeps within 1.2 times
// that of the lowest sample): the allowance is 500 times that. A search that meets a point further
// off than the allowance anyway searches again from the ephemeris alone. Eccentric orbits are left
// out: near perigee their interpolation can be kilometres off. The refusals of horizon_scan_check; a
// failure to read the ephemeris's span is an internal abort.
inline constexpr double kSgp4TrackAllowanceKm = 5.0;
inline constexpr double kSgp4TrackMaxEccentricity = 0.1;
vb::Result<HorizonScanTrack> horizon_scan_track_from_sgp4(const Ephemeris& satellite,
                                                          const InertialPropagator& propagator,
                                                          double min_duration_days);

// The search above, reading the satellite's scan samples from `track` (made for this satellite
// ephemeris and minimum duration): the same accesses, to the last bit.
vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track);

// The site's look (position, latitude, local sidereal angle, vertical) at the scan's sample
// times from `start`, made once for the searches of many satellite ephemerides against one site:
// each search then works out only the satellite's side of the view there.
struct HorizonSiteTrack {
  int64_t site_key = 0;
  double start = 0.0;  // UTC day count
  double step = 0.0;   // days
  std::vector<std::optional<SiteLook>> looks;  // at start, start + step, ...; absent: no site state
};

// The track over start..end of a scan with this minimum duration, which has passed horizon_scan_check.
HorizonSiteTrack horizon_site_track(const Ephemeris& site, double start, double end, double min_duration_days);

// The search above, also reading the site's look at the scan's samples from `site_track` where it
// was made for this site, start and step (elsewhere the look is worked out as the search goes): the
// same accesses, to the last bit.
vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track, const HorizonSiteTrack& site_track);

}  // namespace vorantis
