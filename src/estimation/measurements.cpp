#include "src/estimation/measurements.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "src/foundation/cancellation.hpp"
#include "src/sites/observatory.hpp"
#include "src/time/epoch_conversions.hpp"
#include "src/time/epoch_text.hpp"

namespace vorantis {
namespace {

double weight_of(double noise) { return 1.0 / (noise * noise); }

// The kind's value in a line of sight; the kinds that reach here are the ones it holds.
double value_of(const TopocentricElements& seen, MeasurementKind kind) {
  switch (kind) {
    case MeasurementKind::RightAscension: return seen.right_ascension;
    case MeasurementKind::Declination: return seen.declination;
    case MeasurementKind::Range: return *seen.range;
    case MeasurementKind::RangeRate: return *seen.range_rate;
    case MeasurementKind::RightAscensionRate: return *seen.right_ascension_rate;
    case MeasurementKind::DeclinationRate: return *seen.declination_rate;
  }
  return 0.0;
}

double noise_of(const Sensor& sensor, MeasurementKind kind) {
  switch (kind) {
    case MeasurementKind::RightAscension:
    case MeasurementKind::Declination: return sensor.angular_noise;
    case MeasurementKind::Range: return *sensor.range_noise;
    case MeasurementKind::RangeRate: return *sensor.range_rate_noise;
    case MeasurementKind::RightAscensionRate:
    case MeasurementKind::DeclinationRate: return *sensor.angular_rate_noise;
  }
  return 0.0;
}

}  // namespace

std::vector<MeasurementKind> observation_measurement_kinds(const Observation& observation) {
  const TopocentricElements& seen = observation.observed_teme_topocentric;
  const Sensor& sensor = observation.sensor;
  std::vector<MeasurementKind> kinds{MeasurementKind::RightAscension, MeasurementKind::Declination};
  kinds.reserve(6);
  if (seen.range && sensor.range_noise) kinds.push_back(MeasurementKind::Range);
  if (seen.range_rate && sensor.range_rate_noise) kinds.push_back(MeasurementKind::RangeRate);
  // One angular-rate noise serves both angle rates.
  if (seen.right_ascension_rate && sensor.angular_rate_noise) kinds.push_back(MeasurementKind::RightAscensionRate);
  if (seen.declination_rate && sensor.angular_rate_noise) kinds.push_back(MeasurementKind::DeclinationRate);
  return kinds;
}

MeasuredValues observation_values_and_weights(const Observation& observation) {
  MeasuredValues measured;
  for (MeasurementKind kind : observation_measurement_kinds(observation)) {
    measured.values.push_back(value_of(observation.observed_teme_topocentric, kind));
    measured.weights.push_back(weight_of(noise_of(observation.sensor, kind)));
  }
  return measured;
}

namespace {

vb::Error propagation_error(const std::string& satellite_id, const Epoch& epoch) {
  // Like every text form of an epoch, the time reads the day count as UTC whatever its label.
  return vb::runtime_error("Error propagating satellite " + satellite_id + " to " + epoch_message_text(epoch));
}

void append_predicted_values(const Observation& observation, std::span<const MeasurementKind> kinds,
                             const CartesianState& state, std::vector<double>& values) {
  const TopocentricElements predicted = predict_topocentric_observation(observation.observer_teme_position, state);
  for (MeasurementKind kind : kinds) values.push_back(value_of(predicted, kind));
}

}  // namespace

vb::Result<std::vector<double>> observation_predicted_values(const Observation& observation,
                                                             const Satellite& satellite) {
  const std::optional<CartesianState> state = satellite_state_at(satellite, observation.epoch);
  if (!state) return propagation_error(satellite.id, observation.epoch);
  const std::vector<MeasurementKind> kinds = observation_measurement_kinds(observation);
  std::vector<double> values;
  values.reserve(kinds.size());
  append_predicted_values(observation, kinds, *state, values);
  return values;
}

std::vector<double> observation_day_counts(std::span<const Observation> observations) {
  std::vector<double> ds50;
  ds50.reserve(observations.size());
  // The instant's UTC count, as state_at takes it, so that both paths propagate to the same time.
  // An epoch that cannot be converted has no state there: a NaN count fails alone in the batch call.
  for (const Observation& observation : observations) {
    const vb::Result<double> utc = epoch_utc_days(observation.epoch);
    ds50.push_back(utc.ok() ? utc.value() : std::numeric_limits<double>::quiet_NaN());
  }
  return ds50;
}

vb::Result<std::vector<double>> stacked_predicted_values(std::span<const Observation> observations,
                                                         std::span<const std::vector<MeasurementKind>> kinds,
                                                         std::span<const std::optional<CartesianState>> states,
                                                         const std::string& satellite_id) {
  vb::expect(kinds.size() == observations.size() && states.size() == observations.size(),
             "observations, kinds and states differ in number");
  std::vector<double> values;
  values.reserve(2 * observations.size());
  for (std::size_t i = 0; i < observations.size(); ++i) {
    vb::cancellation::stop_point();
    if (!states[i]) return propagation_error(satellite_id, observations[i].epoch);
    append_predicted_values(observations[i], kinds[i], *states[i], values);
  }
  return values;
}

TopocentricElements predict_topocentric_observation(const std::array<double, 3>& observer_position,
                                                    const CartesianState& state) {
  // libsaal's topocentric components take a local sidereal angle and a latitude, but only azimuth
  // and elevation depend on them; the angles, range and rates measured here come from the two
  // positions and the velocity alone. So no Greenwich angle or sub-point is worked out for a
  // horizon that nothing reads (they were a quarter of an estimator iteration's time).
  return observatory_topocentric_observation(observer_position, GeodeticPosition{}, 0.0, state, state.epoch,
                                             ReferenceFrame::TEME);
}

}  // namespace vorantis
