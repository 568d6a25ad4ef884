#include "src/elements/ephemeris/horizon_access_search.hpp"

#include <cmath>
#include <utility>

#include "binding/vb/cancellation.hpp"
#include "src/elements/ephemeris/sample_times.hpp"
#include "src/elements/horizon_state.hpp"
#include "src/elements/sampling_guard.hpp"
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

struct Sample {
  double t = 0.0;  // UTC day count
  HorizonState horizon;
  int side = 0;
};

class Scan {
 public:
  Scan(const Ephemeris& satellite, const Ephemeris& site, double min_el)
      : satellite_(satellite), site_(site), min_el_(min_el) {}

  // The satellite seen from the site at t; absent where either ephemeris has no state. The
  // satellite's state is read from `known` when the caller has it.
  std::optional<Sample> at(double t, const std::optional<EphemerisPoint>* known = nullptr) const {
    vb::Result<EphemerisPoint> site = ext_eph_state_at(site_.key, t);
    if (!site.ok()) return std::nullopt;
    EphemerisPoint target;
    if (known != nullptr) {
      if (!*known) return std::nullopt;
      target = **known;
    } else {
      vb::Result<EphemerisPoint> read = ext_eph_state_at(satellite_.key, t);
      if (!read.ok()) return std::nullopt;
      target = read.value();
    }
    const Epoch epoch{t, TimeSystem::UTC};
    const CartesianState site_state{as_vector(site.value().position), as_vector(site.value().velocity), epoch,
                                    ReferenceFrame::TEME};
    const CartesianState target_state{as_vector(target.position), as_vector(target.velocity), epoch,
                                      ReferenceFrame::TEME};
    Sample sample{t, horizon_state_from_teme_states(site_state, target_state), 0};
    sample.side = side_of(sample.horizon.elements.elevation, min_el_);
    return sample;
  }

  // The crossing between lo and hi, which lie on opposite sides: Newton on the elevation with its
  // rate as the slope, starting from lo (the straight-line estimate from the sample before the
  // crossing), kept inside the bracket, which shrinks with every evaluation; a step that would
  // leave it bisects instead, so the crossing found is always the one the two samples bracket.
  // Absent when a state is missing on the way.
  std::optional<Sample> refine(Sample lo, Sample hi) const {
    Sample current = lo;
    for (int round = 0; round < kMaxRounds; ++round) {
      const std::optional<double>& rate = current.horizon.elements.elevation_rate;
      const double correction_seconds = (min_el_ - current.horizon.elements.elevation) / rate.value_or(NAN);
      double next = current.t + correction_seconds * kDaysPerSecond;
      const bool inside = next > lo.t && next < hi.t;
      if (inside && std::abs(correction_seconds) < kConvergedSeconds && round > 0) return current;
      if (!inside) {
        next = lo.t + 0.5 * (hi.t - lo.t);
        if (!(next > lo.t && next < hi.t)) break;  // the bracket is down to adjacent day counts
      }
      std::optional<Sample> sample = at(next);
      if (!sample) return std::nullopt;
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
  const Ephemeris& satellite_;
  const Ephemeris& site_;
  double min_el_;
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
                                                             const HorizonScanTrack* track) {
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
    vb::expect(i < track->points.size(), "a scan track shorter than the scan");
    return &track->points[i];
  };

  const Scan scan(satellite, site, min_el);
  std::optional<Sample> first = scan.at(start, known(0));
  if (!first) return Found();
  const bool visible_at_start = first->horizon.elements.elevation >= min_el;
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
    std::optional<Sample> sample = scan.at(t, known(++index));
    if (!sample) return false;  // the scan ends; what was found stays
    Sample before = std::exchange(previous, std::move(*sample));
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
        accesses.push_back(HorizonAccess{*rise, crossing->horizon, satellite.satellite_id, site.satellite_id});
      rise.reset();
    }
    return true;
  };
  for_each_sample_after_start(start, end, step, visit);

  if (visible_at_start && !crossed) {
    // Up over the whole scan: one access from the start to the end, with no duration test.
    std::optional<Sample> last = scan.at(end);
    if (!last) return Found(std::vector<HorizonAccess>());
    accesses.push_back(HorizonAccess{first->horizon, last->horizon, satellite.satellite_id, site.satellite_id});
  }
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

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(const Ephemeris& satellite,
                                                                                     const Ephemeris& site,
                                                                                     double min_el,
                                                                                     double min_duration_days) {
  return search(satellite, site, min_el, min_duration_days, nullptr);
}

vb::Result<std::optional<std::vector<HorizonAccess>>> ephemeris_get_horizon_accesses(
    const Ephemeris& satellite, const Ephemeris& site, double min_el, double min_duration_days,
    const HorizonScanTrack& track) {
  return search(satellite, site, min_el, min_duration_days, &track);
}

}  // namespace vorantis
