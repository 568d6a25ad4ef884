// Predictions stacked from one batch call of a set's states against the one-observation-at-a-time
// predictions: the same values for every measured kind, and the same failure for a time SGP4 refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "src/estimation/measurements.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
#include "src/sites/observatory.hpp"

namespace {

using namespace vorantis;

using BatchPredictions = core_test::KeyLeakCheck;

// Angles only; angles and range; every kind.
std::vector<Sensor> sensors() {
  std::vector<Sensor> out(3, vb::unwrap(sensor_new(0.01)));
  vb::unwrap(sensor_set_range_noise(out[1], 0.05));
  vb::unwrap(sensor_set_range_noise(out[2], 0.05));
  vb::unwrap(sensor_set_range_rate_noise(out[2], 1e-4));
  vb::unwrap(sensor_set_angular_rate_noise(out[2], 1e-4));
  return out;
}

// Observations at the given day offsets from the set's epoch, in the order given, the sensors and
// two sites taken in turn; each one measures what the satellite shows at a time close to its own.
std::vector<Observation> observations_at(const Satellite& satellite, const std::vector<double>& offsets) {
  const Observatory sites[2] = {vb::unwrap(observatory_new(28.5, -80.6, 0.0)), vb::unwrap(observatory_new(-31.9, 115.9, 0.1))};
  const std::vector<Sensor> kinds = sensors();
  std::vector<Observation> observations;
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    Epoch near = satellite.keplerian_state->epoch;
    near.days_since_1950 += k * 0.01;
    const Observatory& site = sites[k % 2];
    const TopocentricElements seen =
        vb::unwrap(observatory_topocentric_to_satellite(site, near, satellite, ReferenceFrame::TEME));
    Epoch epoch = satellite.keplerian_state->epoch;
    epoch.days_since_1950 += offsets[k];
    observations.push_back(observation_new(kinds[k % 3], epoch, seen,
                                           as_vector(observatory_teme_position(site, epoch.days_since_1950))));
  }
  return observations;
}

vb::Result<std::vector<double>> through_the_batch(const std::vector<Observation>& observations,
                                                  const Satellite& satellite) {
  std::vector<std::vector<MeasurementKind>> kinds;
  for (const Observation& observation : observations) kinds.push_back(observation_measurement_kinds(observation));
  const std::vector<std::optional<CartesianState>> states =
      inertial_propagator_states_at(*satellite.propagator, observation_day_counts(observations));
  return stacked_predicted_values(observations, kinds, states, satellite.id);
}

vb::Result<std::vector<double>> one_by_one(const std::vector<Observation>& observations, const Satellite& satellite) {
  std::vector<double> stacked;
  for (const Observation& observation : observations) {
    auto predicted = observation_predicted_values(observation, satellite);
    if (!predicted.ok()) return std::move(predicted).error();
    stacked.insert(stacked.end(), predicted.value().begin(), predicted.value().end());
  }
  return stacked;
}

TEST_F(BatchPredictions, EqualTheOneByOnePredictionsForEveryKindAndTime) {
  Satellite satellite = satellite_from_tle(core_test::iss());
  // Out of order, before and long after the epoch, two at one time.
  const std::vector<double> offsets{0.0, 0.3, -0.2, 2.5, 0.3, 1e-5, 7.0, -3.0, 0.01};
  const std::vector<Observation> observations = observations_at(satellite, offsets);
  const std::vector<double> batch = vb::unwrap(through_the_batch(observations, satellite));
  const std::vector<double> single = vb::unwrap(one_by_one(observations, satellite));
  // 2 + 3 + 6 values per group of three observations.
  ASSERT_EQ(batch.size(), single.size());
  ASSERT_EQ(batch.size(), 3u * 11u);
  // States agree to 1e-9 km, so angles (degrees, a few hundred km off) and ranges do to that too.
  for (std::size_t k = 0; k < batch.size(); ++k) EXPECT_NEAR(batch[k], single[k], 1e-9) << "value " << k;
  satellite.release();
}

TEST_F(BatchPredictions, ATimeSgp4RefusesFailsAsItDidOneByOne) {
  Satellite satellite = satellite_from_tle(core_test::iss());
  struct Case {
    std::vector<double> offsets;
    std::size_t failing;  // the first observation SGP4 cannot reach
  };
  for (const Case& c : {Case{{0.0, 15000.0, 0.2}, 1}, Case{{0.1, 0.2, 16000.0, 15000.0}, 2},
                        Case{{15000.0, 0.0}, 0}}) {
    const std::vector<Observation> observations = observations_at(satellite, c.offsets);
    auto batch = through_the_batch(observations, satellite);
    auto single = one_by_one(observations, satellite);
    ASSERT_FALSE(batch.ok());
    ASSERT_FALSE(single.ok());
    EXPECT_EQ(batch.error().kind, single.error().kind);
    EXPECT_EQ(batch.error().message, single.error().message);
    const std::optional<CartesianState> refused = satellite_state_at(satellite, observations[c.failing].epoch);
    EXPECT_FALSE(refused.has_value()) << "case failing at " << c.failing;
  }
  satellite.release();
}

}  // namespace
