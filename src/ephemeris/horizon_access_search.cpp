#include "src/ephemeris/horizon_access_search.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/ephemeris/sample_times.hpp"
#include "src/elements/horizon_state.hpp"
#include "src/elements/site_geometry.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

constexpr double kSlack = 1e-10;  // days
// A refined crossing is final once a Newton correction falls below this (seconds).
constexpr double kConvergedSeconds = 1e-6;
// Enough rounds for Newton from anywhere in a step, and for bisection to shrink a step of half a
// day below a microsecond.
constexpr int kMaxRounds = 60;

// Which side of the threshold a sample lies on: +1 above (an elevation exactly at the threshold
// counts as above), -1 below, 0 when the elevation is NaN, which never matches a side.
int side_of(double elevation, double min_el) {
  const double x = elevation - min_el;
  if (std::isnan(x)) return 0;
  return std::signbit(x) ? -1 : 1;
}

// The site's look at t from its ephemeris; absent where the ephemeris has no state. The scan reads
// horizon angles alone, which need no Greenwich angle.
std::optional<SiteLook> site_look_at(const Ephemeris& site, double t) {
  vb::Result<EphemerisPoint> state = ext_eph_state_at(site.key, t);
  if (!state.ok()) return std::nullopt;
  return site_horizon_look_from_teme(state.value().position);
}

// A sample of the scan. Its horizon is made only where the search reads it (the start, the two
// ends of a crossing's step, the refinement): elsewhere the side of the threshold is all it needs.
struct Sample {
  double t = 0.0;  // UTC day count
  SiteLook site;
  EphemerisPoint target;
  std::optional<HorizonState> horizon;
  int side = 0;
  bool approximate = false;  // the target is a track point within the allowance, not the ephemeris's state
};

// The sine of an elevation may be this close to the threshold's before its side is taken from the
// elevation itself; far wider than the rounding of either.
constexpr double kSideGuard = 1e-9;

class Scan {
 public:
  Scan(const Ephemeris& satellite, const Ephemeris& site, double min_el, double allowance_km)
      : satellite_(satellite), site_(site), min_el_(min_el), allowance_km_(allowance_km),
        // Past the zenith or the nadir a sine no longer orders elevations: every side comes from
        // the elevation itself there.
        quick_sides_(min_el > -89.0 && min_el < 89.0), sin_min_el_(std::sin(min_el * kRadiansPerDegree)) {}

  // The satellite seen from the site at t; absent where either ephemeris has no state. The
  // satellite's state is taken from `known` (a track point within `allowance_km` of the
  // ephemeris's state) and the site's look from `site` when the caller has them.
  std::optional<Sample> at(double t, const std::optional<EphemerisPoint>* known = nullptr,
                           const std::optional<SiteLook>* site = nullptr) const {
    const double allowance_km = known != nullptr ? allowance_km_ : 0.0;
    Sample sample;
    sample.t = t;
    if (site != nullptr) {
      if (!*site) return std::nullopt;
      sample.site = **site;
    } else {
      std::optional<SiteLook> look = site_look_at(site_, t);
      if (!look) return std::nullopt;
      sample.site = *look;
    }
    if (known != nullptr && allowance_km > 0.0 && *known) {
      sample.target = **known;
      sample.approximate = true;
      sample.side = quick_side(sample, allowance_km);
      if (sample.side != 0) return sample;
      if (!make_exact(sample)) return std::nullopt;
    } else if (known != nullptr && allowance_km == 0.0) {
      if (!*known) return std::nullopt;
      sample.target = **known;
    } else {
      vb::Result<EphemerisPoint> read = ext_eph_state_at(satellite_.key, t);
      if (!read.ok()) return std::nullopt;
      sample.target = read.value();
    }
    sample.side = quick_side(sample, 0.0);
    if (sample.side == 0) complete(sample);
    return sample;
  }

  // The ephemeris's own state in place of a track point; false where the ephemeris has none.
  bool make_exact(Sample& sample) const {
    if (!sample.approximate) return true;
    vb::Result<EphemerisPoint> read = ext_eph_state_at(satellite_.key, sample.t);
    if (!read.ok()) return false;
    const std::array<double, 3>& p = read.value().position;
    const std::array<double, 3>& q = sample.target.position;
    if (!(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) <= allowance_km_)) allowance_broken_ = true;
    sample.target = read.value();
    sample.approximate = false;
    sample.horizon.reset();
    return true;
  }

  // Whether a track point turned out further from the ephemeris than the allowance.
  bool allowance_broken() const { return allowance_broken_; }

  // The sample's horizon, made once from the ephemeris's own state (which make_exact has read).
  const HorizonState& complete(Sample& sample) const {
    vb::expect(!sample.approximate, "a horizon made from a track point");
    if (!sample.horizon) {
      sample.horizon = horizon_state_from_site_look(sample.site, Epoch{sample.t, TimeSystem::UTC},
                                                    sample.target.position, sample.target.velocity);
      sample.side = side_of(sample.horizon->elements.elevation, min_el_);
    }
    return *sample.horizon;
  }

  // The crossing between lo and hi, which lie on opposite sides: Newton on the elevation with its
  // rate as the slope, starting from lo (the straight-line estimate from the sample before the
  // crossing), kept inside the bracket, which shrinks with every evaluation; a step that would
  // leave it bisects instead, so the crossing found is always the one the two samples bracket.
  // Absent when a state is missing on the way. Both ends hold the ephemeris's own states.
  std::optional<Sample> refine(Sample lo, Sample hi) const {
    complete(lo);
    complete(hi);
    Sample current = lo;
    for (int round = 0; round < kMaxRounds; ++round) {
      const HorizonElements& elements = current.horizon->elements;
      const double correction_seconds = (min_el_ - elements.elevation) / elements.elevation_rate.value_or(NAN);
      double next = current.t + correction_seconds * kDaysPerSecond;
      const bool inside = next > lo.t && next < hi.t;
      if (inside && std::abs(correction_seconds) < kConvergedSeconds && round > 0) return current;
      if (!inside) {
        next = lo.t + 0.5 * (hi.t - lo.t);
        if (!(next > lo.t && next < hi.t)) break;  // the bracket is down to adjacent day counts
      }
      std::optional<Sample> sample = at(next);
      if (!sample) return std::nullopt;
      complete(*sample);
      current = std::move(*sample);
      if (current.side == lo.side)
        lo = current;
      else if (current.side == hi.side)
        hi = current;
      else
        return std::nullopt;  // a NaN elevation inside the step: no crossing to trust
    }
    // Of the two ends, the one past the crossing stands for it: a rise is up, a set is down.
    return hi;
  }

 private:
  // The side from the sine of the elevation, 0 where only the elevation itself can tell (close to
  // the threshold, or not a number). A target `allowance_km` off moves the sine by at most
  // 2 allowance / (range - allowance).
  int quick_side(const Sample& sample, double allowance_km) const {
    if (!quick_sides_) return 0;
    const std::array<double, 3>& p = sample.target.position;
    const std::array<double, 3>& o = sample.site.position;
    const std::array<double, 3> rho{p[0] - o[0], p[1] - o[1], p[2] - o[2]};
    const double range = std::sqrt(rho[0] * rho[0] + rho[1] * rho[1] + rho[2] * rho[2]);
    const double sine = (rho[0] * sample.site.up[0] + rho[1] * sample.site.up[1] + rho[2] * sample.site.up[2]) / range;
    const double margin = sine - sin_min_el_;
    double guard = kSideGuard;
    if (allowance_km > 0.0) {
      if (!(range > 2.0 * allowance_km)) return 0;
      guard += 2.0 * allowance_km / (range - allowance_km);
    }
    if (!(std::abs(margin) > guard)) return 0;
    return margin > 0.0 ? 1 : -1;
  }

  const Ephemeris& satellite_;
  const Ephemeris& site_;
  double min_el_;
  double allowance_km_;  // of the track points handed to at()
  bool quick_sides_;
  double sin_min_el_;
  mutable bool allowance_broken_ = false;
};

}  // namespace

vb::Result<void> horizon_scan_check(double start, double end, double min_duration_days) {
  // The scan's step is half of it, and a pass must last it: it has to be a usable length.
  if (!std::isfinite(min_duration_days) || !(min_duration_days > 0.0))
    return vb::value_error("The minimum duration must be a finite number of days greater than zero");
  vb::Result<std::size_t> steps = sampling_point_count(start, end, 0.5 * min_duration_days);
  if (!steps.ok()) return std::move(steps).error();
  return {};
}

namespace {

std::pair<double, double> span_of(const Ephemeris& satellite) {
  vb::Result<std::pair<double, double>> span = ext_eph_start_end(satellite.key);
  if (!span.ok()) vb::abort(span.error().message);
  return span.value();
}

vb::Result<std::optional<std::vector<HorizonAccess>>> search(const Ephemeris& satellite, const Ephemeris& site,
                                                             double min_el, double min_duration_days,
                                                             const HorizonScanTrack* track,
                                                             const HorizonSiteTrack* site_track) {
  using Found = std::optional<std::vector<HorizonAccess>>;
  const auto [start, end] = span_of(satellite);
  vb::Result<void> usable = horizon_scan_check(start, end, min_duration_days);
  if (!usable.ok()) return std::move(usable).error();
  const double step = 0.5 * min_duration_days;
  if (track != nullptr)
    vb::expect(track->satellite_key == satellite.key && track->step == step && !track->points.empty(),
               "a scan track read from another ephemeris or with another step");
  // The scan's i-th sample from the track, or absent when there is no track to read it from.
  auto known = [&](std::size_t i) -> const std::optional<EphemerisPoint>* {
    if (track == nullptr) return nullptr;
    // A track read from the ephemeris ends where the scan does; one of SGP4's covers every time.
    vb::expect(i < track->points.size(), "a scan track shorter than the scan");
    return &track->points[i];
  };
  // The site's look at the i-th sample from its track, when the track was made for this scan.
  const bool site_track_fits = site_track != nullptr && site_track->site_key == site.key &&
                               site_track->start == start && site_track->step == step;
  auto site_known = [&](std::size_t i) -> const std::optional<SiteLook>* {
    if (!site_track_fits || i >= site_track->looks.size()) return nullptr;
    return &site_track->looks[i];
  };

  const Scan scan(satellite, site, min_el, track != nullptr ? track->allowance_km : 0.0);
  std::optional<Sample> first = scan.at(start, known(0), site_known(0));
  if (!first || !scan.make_exact(*first)) return Found();
  const bool visible_at_start = scan.complete(*first).elements.elevation >= min_el;
  bool crossed = false;
  // A pass opens only on an upward crossing, or at the start when the satellite is up there, and
  // closes at the next set: a set never pairs with a rise that belonged to an earlier pass.
  std::optional<HorizonState> rise;
  if (visible_at_start) rise = first->horizon;
  std::vector<HorizonAccess> accesses;

  Sample previous = *first;
  std::size_t index = 0;
  auto visit = [&](double t) {
    vb::cancellation::stop_point();
    ++index;
    std::optional<Sample> sample = scan.at(t, known(index), site_known(index));
    if (!sample) return false;  // the scan ends; what was found stays
    Sample before = std::exchange(previous, std::move(*sample));
    if (before.side == previous.side && before.side != 0) return true;
    // The step holds a crossing: its ends, and their sides, come from the ephemeris's own states.
    if (!scan.make_exact(before) || !scan.make_exact(previous)) return false;
    scan.complete(before);
    scan.complete(previous);
    if (before.side == previous.side && before.side != 0) return true;
    crossed = true;
    if (before.side == 0 || previous.side == 0) return true;
    std::optional<Sample> crossing = scan.refine(before, previous);
    if (!crossing) return true;
    // A crossing on an end of the span opens or closes nothing inside it.
    const double tc = crossing->t;
    if (std::abs(tc - start) < kSlack || tc < start || std::abs(tc - end) < kSlack || tc >= end) return true;
    if (previous.side > 0) {
      rise = crossing->horizon;
    } else if (rise) {
      const double duration = tc - rise->epoch.days_since_1950;
      if (duration >= min_duration_days)
        accesses.push_back(HorizonAccess{*rise, *crossing->horizon, satellite.satellite_id, site.satellite_id});
      rise.reset();
    }
    return true;
  };
  for_each_sample_after_start(start, end, step, visit);

  if (visible_at_start && !crossed) {
    // Up over the whole scan: one access from the start to the end, with no duration test.
    std::optional<Sample> last = scan.at(end);
    if (!last) return Found(std::vector<HorizonAccess>());
    accesses.push_back(HorizonAccess{*first->horizon, scan.complete(*last), satellite.satellite_id, site.satellite_id});
  }
  // A side taken from a point that far off may be wrong: the ephemeris alone decides instead.
  if (scan.allowance_broken()) return search(satellite, site, min_el, min_duration_days, nullptr, site_track);
  return Found(std::move(accesses));
}

}  // namespace

vb::Result<HorizonScanTrack> horizon_scan_track(const Ephemeris& satellite, double min_duration_days) {
  const auto [start, end] = span_of(satellite);
  vb::Result<void> usable = horizon_scan_check(start, end, min_duration_days);
  if (!usable.ok()) return std::move(usable).error();
  HorizonScanTrack track{satellite.key, 0.5 * min_duration_days, {}};
  auto read = [&](double t) {
    vb::Result<EphemerisPoint> point = ext_eph_state_at(satellite.key, t);
    track.points.push_back(point.ok() ? std::optional<EphemerisPoint>(point.value()) : std::nullopt);
    return point.ok();  // the scan ends at the first missing state, and so does its track
  };
  if (read(start)) for_each_sample_after_start(start, end, track.step, read);
  return track;
}

vb::Result<HorizonScanTrack> horizon_scan_track_from_sgp4(const Ephemeris& satellite,
                                                          const InertialPropagator& propagator,
                                                          double min_duration_days) {
  if (!propagator.tle() || !(propagator.tle()->keplerian_state.elements.eccentricity < kSgp4TrackMaxEccentricity))
    return horizon_scan_track(satellite, min_duration_days);
  const auto [start, end] = span_of(satellite);
  vb::Result<void> usable = horizon_scan_check(start, end, min_duration_days);
  if (!usable.ok()) return std::move(usable).error();
  HorizonScanTrack track{satellite.key, 0.5 * min_duration_days, {}, kSgp4TrackAllowanceKm};
  std::vector<double> times{start};
  for_each_sample_after_start(start, end, track.step, [&](double t) {
    times.push_back(t);
    return true;
  });
  track.points.reserve(times.size());
  for (const std::optional<CartesianState>& state : inertial_propagator_states_at(propagator, times)) {
    track.points.push_back(state ? std::optional<EphemerisPoint>(EphemerisPoint{as_array(state->position),
                                                                                as_array(state->velocity)})
                                 : std::nullopt);
  }
  return track;
}

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(const Ephemeris& satellite,
                                                                                     const Ephemeris& site,
                                                                                     double min_el,
                                                                                     double min_duration_days) {
  return search(satellite, site, min_el, min_duration_days, nullptr, nullptr);
}

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track) {
  return search(satellite, site, min_el, min_duration_days, &track, nullptr);
}

HorizonSiteTrack horizon_site_track(const Ephemeris& site, double start, double end, double min_duration_days) {
  HorizonSiteTrack track{site.key, start, 0.5 * min_duration_days, {}};
  auto look = [&](double t) {
    track.looks.push_back(site_look_at(site, t));
    return track.looks.back().has_value();  // a scan ends at the first missing state, and so does the track
  };
  if (look(start)) for_each_sample_after_start(start, end, track.step, look);
  return track;
}

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track, const HorizonSiteTrack& site_track) {
  return search(satellite, site, min_el, min_duration_days, &track, &site_track);
}

}  // namespace vorantis
