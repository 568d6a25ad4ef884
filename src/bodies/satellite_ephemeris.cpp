#include "src/bodies/satellite_ephemeris.hpp"

#include <span>
#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/ephemeris/sample_times.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/propagation/sampled_states.hpp"
#include "src/time/epoch_conversions.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {

vb::Result<UtcSpan> ephemeris_utc_span(const Epoch& start, const Epoch& end) {
  vb::Result<double> first = epoch_utc_days(start);
  if (!first.ok()) return std::move(first).error();
  vb::Result<double> last = epoch_utc_days(end);
  if (!last.ok()) return std::move(last).error();
  return UtcSpan{first.value(), last.value()};
}

vb::Result<EphemerisSampling> ephemeris_sampling(const Epoch& start, const Epoch& end, double step_days) {
  // The epochs and the step as given first: a NaN step would otherwise hide behind the cap, and a
  // non-finite epoch must not reach the time-system conversion.
  vb::Result<std::size_t> given = sampling_point_count(start.days_since_1950, end.days_since_1950, step_days);
  if (!given.ok()) return std::move(given).error();

  vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  if (!utc.ok()) return std::move(utc).error();
  // The span in minutes, a quarter of it, back in days, in that order: the cap has the same bits
  // wherever a caller works it out again.
  const double span = utc.value().end - utc.value().start;
  const double cap = span * kMinutesPerDay * 0.25 * kDaysPerMinute;
  const double step = step_days < cap ? step_days : cap;
  // An empty or backward span: the first increment already passes the end.
  if (!(step > 0.0)) return EphemerisSampling{step, true};

  // The loop runs with the capped step, so that is the one that must advance and stay in bounds.
  vb::Result<std::size_t> capped = sampling_point_count(utc.value().start, utc.value().end, step);
  if (!capped.ok()) return std::move(capped).error();
  return EphemerisSampling{step, false};
}

std::optional<Ephemeris> satellite_sample_ephemeris(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling,
                                                    std::vector<SampledState>* nodes, WhereSgp4Stops stops) {
  if (!satellite.propagator) return std::nullopt;
  const InertialPropagator& propagator = *satellite.propagator;
  const vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  if (!utc.ok()) return std::nullopt;
  std::optional<CartesianState> first = propagator.state_at(Epoch{utc.value().start, TimeSystem::UTC});
  if (!first) return std::nullopt;
  Ephemeris ephemeris = ephemeris_new(satellite.id, satellite.norad_id, *first);
  if (nodes) nodes->push_back({first->epoch.days_since_1950, {as_array(first->position), as_array(first->velocity)}});
  if (sampling.start_only) return ephemeris;

  // Each block of states goes to the store in one call, under one write lock.
  SampledStates points(propagator, [&](std::span<const double> times, std::span<const double> pos_vel) {
    vb::Result<void> added = ext_eph_add_points(ephemeris.key, times, pos_vel);
    if (!added.ok()) vb::abort(added.error().message);
    if (!nodes) return;
    for (std::size_t k = 0; k < times.size(); ++k) {
      const double* s = pos_vel.data() + 6 * k;
      nodes->push_back({times[k], EphemerisPoint{{s[0], s[1], s[2]}, {s[3], s[4], s[5]}}});
    }
  });
  const auto add_sample = [&](double t) {
    vb::cancellation::stop_point();
    return points.add(t);
  };
  const bool whole = for_each_sample_after_start(utc.value().start, utc.value().end, sampling.step, add_sample) &&
                     points.finish();
  if (!whole && stops == WhereSgp4Stops::kNoEphemeris) return std::nullopt;  // the key goes back on the way out
  return ephemeris;
}

vb::Result<std::optional<Ephemeris>> satellite_get_ephemeris(const Satellite& satellite, const Epoch& start,
                                                             const Epoch& end, double step_days) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, step_days);
  if (!sampling.ok()) return std::move(sampling).error();
  return satellite_sample_ephemeris(satellite, start, end, sampling.value());
}

}  // namespace vorantis
