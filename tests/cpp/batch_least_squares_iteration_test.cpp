// The estimator's iteration on its observations: the length of the correction, and what each kind
// of failure leaves behind (the correction itself is not visible from Python).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core_test_support.hpp"
#include "src/estimation/batch_least_squares_iteration.hpp"
#include "src/sites/observatory.hpp"

namespace {

using namespace vorantis;

using Iteration = core_test::KeyLeakCheck;

// Range-and-angles observations of the satellite as it predicts itself, every five minutes.
std::vector<Observation> own_observations(const Satellite& satellite, int count) {
  const Observatory site = observatory_new(28.5, -80.6, 0.0).value();
  Sensor sensor = vb::unwrap(sensor_new(0.01));
  vb::unwrap(sensor_set_range_noise(sensor, 0.05));
  std::vector<Observation> observations;
  for (int k = 0; k < count; ++k) {
    Epoch epoch = satellite.keplerian_state->epoch;
    epoch.days_since_1950 += k * 5.0 / 1440.0;
    const TopocentricElements seen =
        vb::unwrap(observatory_topocentric_to_satellite(site, epoch, satellite, ReferenceFrame::TEME));
    observations.push_back(
        observation_new(sensor, epoch, seen, as_vector(observatory_teme_position(site, epoch.days_since_1950))));
  }
  return observations;
}

TEST_F(Iteration, TheCorrectionHasOneEntryPerEstimatedParameter) {
  struct Case {
    KeplerianType type;
    bool drag, srp;
    std::size_t entries;
  };
  Satellite given = satellite_from_tle(core_test::iss());
  for (const Case& c : {Case{KeplerianType::MeanKozaiGP, false, false, 6}, Case{KeplerianType::MeanKozaiGP, true, false, 7},
                        Case{KeplerianType::MeanBrouwerGP, true, true, 7}}) {  // SRP is dropped for GP sets
    BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new(own_observations(given, 12), given));
    ASSERT_TRUE(batch_least_squares_set_output_type(estimator, c.type).ok());
    ASSERT_TRUE(batch_least_squares_set_estimate_drag(estimator, c.drag).ok());
    ASSERT_TRUE(batch_least_squares_set_estimate_srp(estimator, c.srp).ok());
    ASSERT_TRUE(batch_least_squares_iterate(estimator).ok());
    ASSERT_TRUE(estimator.delta_x.has_value());
    EXPECT_EQ(estimator.delta_x->size(), c.entries);
    estimator.release();
  }
  given.release();
}

TEST_F(Iteration, FailuresLeaveWhatTheirStepHadNotReached) {
  Satellite given = satellite_from_tle(core_test::iss());
  BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new(own_observations(given, 12), given));
  ASSERT_TRUE(batch_least_squares_iterate(estimator).ok());
  const std::vector<double> delta = *estimator.delta_x;
  const double rms = *estimator.weighted_rms;
  const int64_t key = estimator.current_estimate.propagator->tle()->key;

  // A prediction that fails (SGP4 gives up long after the epoch): only the count moves.
  estimator.observations.back().epoch.days_since_1950 += 15000.0;
  auto unpredictable = batch_least_squares_iterate(estimator);
  ASSERT_FALSE(unpredictable.ok());
  EXPECT_EQ(unpredictable.error().kind, vb::ErrorKind::RuntimeError);
  EXPECT_EQ(unpredictable.error().message.rfind("Error propagating satellite " + given.id + " to 2061-", 0), 0u);
  EXPECT_EQ(estimator.iteration_count, 2u);
  EXPECT_EQ(*estimator.weighted_rms, rms);
  EXPECT_EQ(*estimator.delta_x, delta);
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->key, key);

  // A correction that cannot be computed (SGP4 has no radiation-pressure term, so nothing measures
  // the SRP coefficient of a type-4 set): the RMS is recorded, the correction emptied.
  estimator.observations.pop_back();
  ASSERT_TRUE(batch_least_squares_set_output_type(estimator, KeplerianType::MeanBrouwerXP).ok());
  ASSERT_TRUE(batch_least_squares_set_estimate_srp(estimator, true).ok());
  const int64_t reset_key = estimator.current_estimate.propagator->tle()->key;
  auto undetermined = batch_least_squares_iterate(estimator);
  ASSERT_FALSE(undetermined.ok());
  EXPECT_EQ(undetermined.error().message, "Unable to compute delta_x");
  EXPECT_EQ(estimator.iteration_count, 1u);
  EXPECT_TRUE(estimator.weighted_rms.has_value());
  EXPECT_FALSE(estimator.delta_x.has_value());
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->key, reset_key);
  estimator.release();
  given.release();
}

}  // namespace
