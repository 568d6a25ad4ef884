#include "src/bodies/satellite_ephemeris.hpp"

#include <cmath>
#include <utility>

#include "src/time/epoch_conversions.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

constexpr double kSlack = 1e-10;

bool before_end(double t, double end) { return std::abs(t - end) < kSlack || end > t; }

}  // namespace

vb::Result<EphemerisSampling> ephemeris_sampling(const Epoch& start, const Epoch& end, double step_days) {
  if (!std::isfinite(start.days_since_1950) || !std::isfinite(end.days_since_1950))
    return vb::value_error("The start and end epochs must be finite");
  if (!std::isfinite(step_days) || !(step_days > 0.0))
    return vb::value_error("The step must be a finite number of days greater than zero");

  vb::Result<Epoch> converted = epoch_to_system(start, end.time_system);
  if (!converted.ok()) vb::abort(converted.error().message);
  // The span in minutes, a quarter of it, back in days, in that order: the cap has the same bits
  // wherever a caller works it out again.
  const double span = end.days_since_1950 - converted.value().days_since_1950;
  const double cap = span * kMinutesPerDay * 0.25 * kDaysPerMinute;
  const double step = step_days < cap ? step_days : cap;
  // An empty or backward span: the first increment already passes the end.
  if (!(step > 0.0)) return EphemerisSampling{step, true};

  const double t0 = start.days_since_1950;
  if (!(t0 + step > t0))
    return vb::value_error("The step is too small to advance the start epoch's day count");
  const double points = std::floor((end.days_since_1950 + kSlack - t0) / step) + 1.0;
  if (points > kMaxSampledPoints)
    return vb::value_error("The span and step would make more than 10000000 points");
  return EphemerisSampling{step, false};
}

std::optional<Ephemeris> satellite_sample_ephemeris(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling,
                                                    std::vector<SampledState>* nodes) {
  if (!satellite.propagator) return std::nullopt;
  const InertialPropagator& propagator = *satellite.propagator;
  // SGP4 reads every day count as UTC, so that is the instant each state belongs to, whatever
  // the start's label; storing it under that label would shift it.
  std::optional<CartesianState> first = propagator.state_at(start);
  if (!first) return std::nullopt;
  first->epoch.time_system = TimeSystem::UTC;
  Ephemeris ephemeris = ephemeris_new(satellite.id, satellite.norad_id, *first);
  if (nodes) nodes->push_back({first->epoch.days_since_1950, {as_array(first->position), as_array(first->velocity)}});
  if (sampling.start_only) return ephemeris;

  // Each time is formed from the start, not by adding steps up: a sum drifts by a rounding per
  // point, enough over a day of short steps to lose the point at the end.
  const double t0 = start.days_since_1950, end_ds50 = end.days_since_1950;
  double previous = t0;
  for (double i = 1.0;; i += 1.0) {
    const double t = t0 + i * sampling.step;
    if (!before_end(t, end_ds50)) break;
    // ephemeris_sampling has made sure the step advances the count; this keeps the loop finite
    // whatever the caller passed.
    if (!(t > previous)) vb::abort("The sampling step stopped advancing the day count");
    previous = t;
    std::optional<CartesianState> state = propagator.state_at(Epoch{t, start.time_system});
    if (!state) return std::nullopt;  // the ephemeris hands its key back on the way out
    const EphemerisPoint point{as_array(state->position), as_array(state->velocity)};
    vb::Result<void> added = ext_eph_add_point(ephemeris.key, t, point);
    if (!added.ok()) vb::abort(added.error().message);
    if (nodes) nodes->push_back({t, point});
  }
  return ephemeris;
}

vb::Result<std::optional<Ephemeris>> satellite_get_ephemeris(const Satellite& satellite, const Epoch& start,
                                                             const Epoch& end, double step_days) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, step_days);
  if (!sampling.ok()) return std::move(sampling).error();
  return satellite_sample_ephemeris(satellite, start, end, sampling.value());
}

}  // namespace vorantis
