// The estimator's state handling and its Gauss-Newton step on stacked measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "src/estimation/batch_least_squares.hpp"

namespace {

using namespace vorantis;

using Estimator = core_test::KeyLeakCheck;

// Sets a name so the reset test can check that the name is carried over.
Satellite a_priori_satellite() {
  Satellite satellite = satellite_from_tle(core_test::iss());
  satellite.name = "ISS (ZARYA)";
  return satellite;
}

// Lower-case version-4 UUID: version nibble 4, variant nibble 8, 9, a or b.
bool is_uuid_v4(const std::string& text) {
  static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, form);
}

// Both the a-priori copy and the current estimate get propagating sets whose keys differ from the
// given satellite's and from each other.
TEST_F(Estimator, StartsFromACopyOfTheAPrioriAndResetsToANewIdentity) {
  Satellite given = a_priori_satellite();
  BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new({}, given));
  EXPECT_EQ(estimator.current_estimate.id, given.id);
  EXPECT_EQ(estimator.output_type, KeplerianType::MeanKozaiGP);
  EXPECT_EQ(estimator.max_iterations, 20u);
  EXPECT_FALSE(estimator.weighted_rms.has_value());
  const int64_t given_key = given.propagator->tle()->key;
  EXPECT_NE(estimator.a_priori.propagator->tle()->key, given_key);
  EXPECT_NE(estimator.current_estimate.propagator->tle()->key, estimator.a_priori.propagator->tle()->key);

  // Makes every iteration field non-default so the reset has something to clear.
  estimator.iteration_count = 3;
  estimator.converged = true;
  estimator.weighted_rms = 1.0;
  estimator.delta_x = std::vector<double>(6, 0.0);
  ASSERT_TRUE(batch_least_squares_reset_estimate(estimator).ok());
  const Satellite& estimate = estimator.current_estimate;
  EXPECT_NE(estimate.id, given.id);
  EXPECT_TRUE(is_uuid_v4(estimate.id)) << estimate.id;
  EXPECT_EQ(estimate.name, given.name);
  EXPECT_EQ(estimate.norad_id, given.norad_id);
  EXPECT_EQ(estimator.iteration_count, 0u);
  EXPECT_FALSE(estimator.converged);
  EXPECT_FALSE(estimator.weighted_rms.has_value());
  EXPECT_FALSE(estimator.delta_x.has_value());
  // The estimate propagates from the a-priori's elements, under the output type.
  const Epoch epoch = given.keplerian_state->epoch;
  EXPECT_NEAR(satellite_state_at(estimate, epoch)->position.x, satellite_state_at(given, epoch)->position.x, 1e-6);
  // Changing the output type rebuilds the propagating set under the new type but leaves the
  // estimate's own Keplerian elements as the a-priori gave them.
  ASSERT_TRUE(batch_least_squares_set_output_type(estimator, KeplerianType::MeanBrouwerGP).ok());
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->keplerian_state.keplerian_type,
            KeplerianType::MeanBrouwerGP);
  EXPECT_EQ(estimator.current_estimate.keplerian_state->elements.semi_major_axis,
            given.keplerian_state->elements.semi_major_axis);
  estimator.release();
  given.release();
}

// Seeding gives drag 0.01 with drag area 1, and SRP 0.03 with SRP area 1; either seeding sets mass
// to 1. Only drag seeding prints a notice. Nonzero coefficients, as in the last case, keep the
// base areas and mass.
TEST_F(Estimator, SeedsEstimatedCoefficientsThatAreZero) {
  struct Case {
    double drag, srp;  // the a-priori's coefficients
    bool estimate_drag, estimate_srp;
    KeplerianType type;
    bool notice, srp_kept;
    ForceProperties want;  // the estimate's force properties
  };
  // Field order: srp coefficient, srp area, drag coefficient, drag area, mass.
  const ForceProperties base{0.0, 2.0, 0.0, 3.0, 4.0, 0.0, 0.0};
  auto with = [&](double srp, double srp_area, double drag, double drag_area, double mass) {
    return ForceProperties{srp, srp_area, drag, drag_area, mass, 0.0, 0.0};
  };
  const std::vector<Case> cases{
      {0.0, 0.0, true, false, KeplerianType::MeanKozaiGP, true, false, with(0.0, 2.0, 0.01, 1.0, 1.0)},
      {0.0, 0.0, false, true, KeplerianType::MeanBrouwerXP, false, true, with(0.03, 1.0, 0.0, 3.0, 1.0)},
      {0.0, 0.0, true, true, KeplerianType::MeanBrouwerXP, true, true, with(0.03, 1.0, 0.01, 1.0, 1.0)},
      // A GP estimate drops SRP but keeps the seeded values.
      {0.0, 0.0, false, true, KeplerianType::MeanBrouwerGP, false, false, with(0.03, 1.0, 0.0, 3.0, 1.0)},
      {0.02, 0.05, true, true, KeplerianType::MeanBrouwerXP, false, true, with(0.05, 2.0, 0.02, 3.0, 4.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag " << c.drag << " srp " << c.srp << " type " << int(c.type));
    Satellite given = a_priori_satellite();
    ForceProperties force_properties = base;
    force_properties.drag_coefficient = c.drag;
    force_properties.srp_coefficient = c.srp;
    // The case's coefficients and element type go on the a-priori before the estimator copies it.
    satellite_set_force_properties(given, force_properties);
    KeplerianState state = *given.keplerian_state;
    state.keplerian_type = c.type;
    ASSERT_TRUE(satellite_set_keplerian_state(given, state).ok());
    BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new({}, given));
    // estimate_drag is set as a plain field, so the SRP setter call alone must do all the seeding,
    // drag included, and print the notice.
    estimator.estimate_drag = c.estimate_drag;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(batch_least_squares_set_estimate_srp(estimator, c.estimate_srp).ok());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, c.notice ? "Seeding drag force properties\n" : "");
    EXPECT_EQ(estimator.estimate_srp, c.srp_kept);
    const ForceProperties& got = estimator.current_estimate.force_properties;
    EXPECT_EQ(got.srp_coefficient, c.want.srp_coefficient);
    EXPECT_EQ(got.srp_area, c.want.srp_area);
    EXPECT_EQ(got.drag_coefficient, c.want.drag_coefficient);
    EXPECT_EQ(got.drag_area, c.want.drag_area);
    EXPECT_EQ(got.mass, c.want.mass);
    // The seeded drag coefficient reaches the set that propagates.
    EXPECT_EQ(estimator.current_estimate.propagator->tle()->force_properties.drag_coefficient,
              c.want.drag_coefficient);
    estimator.release();
    given.release();
  }
}

// An output type that cannot propagate (Osculating) and an a-priori without a Keplerian state are
// both refused with a ValueError. The iteration count, output type, a-priori and propagating set
// all stay as they were.
TEST_F(Estimator, ASettingWhoseEstimateCannotBeBuiltIsRefusedAndChangesNothing) {
  Satellite given = a_priori_satellite();
  BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new({}, given));
  estimator.iteration_count = 2;
  const int64_t key = estimator.current_estimate.propagator->tle()->key;
  auto osculating = batch_least_squares_set_output_type(estimator, KeplerianType::Osculating);
  ASSERT_FALSE(osculating.ok());
  EXPECT_EQ(osculating.error().kind, vb::ErrorKind::ValueError);
  EXPECT_EQ(estimator.output_type, KeplerianType::MeanKozaiGP);
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->key, key);
  EXPECT_EQ(estimator.iteration_count, 2u);

  Satellite bare = satellite_new();
  for (const vb::Error& error : {batch_least_squares_new({}, bare).error(),
                                 batch_least_squares_set_a_priori(estimator, bare).error()}) {
    EXPECT_EQ(error.kind, vb::ErrorKind::ValueError);
    EXPECT_EQ(error.message, "The a-priori satellite has no Keplerian state");
  }
  EXPECT_EQ(estimator.a_priori.id, given.id);
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->key, key);
  estimator.release();
  given.release();
}

// Epochs are compared as instants across time systems. TAI 25880 is 37 s before UTC 25880, so the
// UTC epoch wins. UTC +20 s beats TAI +30 s, which is UTC -7 s. UTC and TAI +37 s are the same
// instant, so the later observation wins. A TT epoch 5e-11 day (about 4.3 us) short of the tie
// still counts as tied, while 2e-10 day (about 17 us) short does not. An empty list aborts.
TEST(EstimatorReferenceEpoch, IsTheLatestInstantWithTiesGoingToTheLaterObservation) {
  auto at = [](double days, TimeSystem system = TimeSystem::UTC) { return Epoch{days, system}; };
  // Built-in leap seconds: TAI - UTC is 37 s at these counts (2020), TT - UTC 69.184 s.
  const double s = 1.0 / 86400.0;
  struct Case {
    std::vector<Epoch> epochs;
    std::size_t want;
  };
  for (const Case& c : {Case{{at(100.0)}, 0}, Case{{at(100.0), at(101.0), at(100.5)}, 1},
                        Case{{at(25880.0), at(25880.0, TimeSystem::TAI)}, 0},
                        Case{{at(25880.0 + 20 * s), at(25880.0 + 30 * s, TimeSystem::TAI)}, 0},
                        Case{{at(25880.0), at(25880.0 + 37 * s, TimeSystem::TAI)}, 1},
                        Case{{at(25880.0), at(25880.0 + 69.184 * s - 5e-11, TimeSystem::TT)}, 1},
                        Case{{at(25880.0), at(25880.0 + 69.184 * s - 2e-10, TimeSystem::TT)}, 0}}) {
    const Epoch got = batch_least_squares_reference_epoch(c.epochs);
    EXPECT_EQ(got.days_since_1950, c.epochs[c.want].days_since_1950);
    EXPECT_EQ(got.time_system, c.epochs[c.want].time_system);
  }
  EXPECT_THROW((void)batch_least_squares_reference_epoch({}), vb::Abort);
}

// A fixed seed keeps the random 40x7 problem reproducible. The weights are positive because they
// are exponentials of normal draws. The expected RMS is sqrt(sum of w r^2 / m).
TEST(EstimatorStep, SolvesTheWeightedLeastSquaresProblem) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> normal;
  const Eigen::Index m = 40, n = 7;
  const PartialsMatrix h = PartialsMatrix::NullaryExpr(m, n, [&] { return normal(random); });
  const Eigen::VectorXd w = Eigen::VectorXd::NullaryExpr(m, [&] { return std::exp(normal(random)); });
  const Eigen::VectorXd r = Eigen::VectorXd::NullaryExpr(m, [&] { return normal(random); });
  const NormalEquationsStep step = normal_equations_step(h, w, r);
  ASSERT_TRUE(step.delta.has_value());
  // Reference: QR of the square-root-weighted problem, which never forms the normal equations.
  const Eigen::VectorXd root = w.cwiseSqrt();
  const Eigen::VectorXd want = (root.asDiagonal() * h).colPivHouseholderQr().solve(root.cwiseProduct(r));
  EXPECT_LE((*step.delta - want).norm(), 1e-12 * want.norm());
  EXPECT_NEAR(step.weighted_rms, std::sqrt((w.array() * r.array().square()).sum() / double(m)), 1e-15);
}

// Each case leaves some parameter unmeasured or the system poisoned, so no correction is offered.
TEST(EstimatorStep, UndeterminedCorrectionsAreRefused) {
  // No measurements: NaN weighted RMS and no correction.
  const NormalEquationsStep none = normal_equations_step(PartialsMatrix(0, 6), Eigen::VectorXd(0), Eigen::VectorXd(0));
  EXPECT_TRUE(std::isnan(none.weighted_rms));
  EXPECT_FALSE(none.delta.has_value());
  // Fewer measurements than parameters, a parameter no measurement sees, a non-finite partial.
  PartialsMatrix few = PartialsMatrix::Random(5, 6);
  PartialsMatrix blind = PartialsMatrix::Random(12, 6);
  blind.col(2).setZero();
  PartialsMatrix poisoned = PartialsMatrix::Random(12, 6);
  poisoned(4, 4) = std::nan("");
  for (const PartialsMatrix& h : {few, blind, poisoned}) {
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(h.rows());
    EXPECT_FALSE(normal_equations_step(h, ones, ones).delta.has_value()) << h;
  }
}

TEST(EstimatorStep, ConvergesWhenTheWeightedRmsSettles) {
  struct Case {
    std::vector<double> history;
    bool want;
  };
  for (const Case& c : {Case{{1.0}, false}, Case{{1.0, 1.0009}, true}, Case{{1.0, 1.0011}, false},
                        Case{{1.0, 0.9991}, true}, Case{{1.0, std::nan("")}, false},
                        Case{{1.0, 1.0, 5.0}, true}}) {
    BatchLeastSquares estimator;
    for (double rms : c.history) batch_least_squares_record_weighted_rms(estimator, rms);
    EXPECT_EQ(estimator.converged, c.want) << c.history.size() << " " << c.history.back();
    EXPECT_TRUE(estimator.weighted_rms.has_value());
  }
}

TEST_F(Estimator, AStepReplacesTheEstimateOnlyWhenItsCorrectionApplies) {
  Satellite given = a_priori_satellite();
  BatchLeastSquares estimator = vb::unwrap(batch_least_squares_new({}, given));
  const int64_t key = estimator.current_estimate.propagator->tle()->key;

  // A missing correction is a RuntimeError and leaves delta_x empty.
  auto failed = batch_least_squares_apply_step(estimator, std::nullopt);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, vb::ErrorKind::RuntimeError);
  EXPECT_EQ(failed.error().message, "Unable to compute delta_x");
  EXPECT_FALSE(estimator.delta_x.has_value());

  Eigen::VectorXd hyperbolic = Eigen::VectorXd::Zero(6);
  hyperbolic[0] = 1.5;
  // The correction is recorded in delta_x even when the propagating set refuses it, and the old
  // set is kept.
  auto refused = batch_least_squares_apply_step(estimator, hyperbolic);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message.rfind("Unable to solve orbit state. TleAddSatFrArray: ", 0), 0u)
      << refused.error().message;
  EXPECT_EQ(estimator.delta_x->at(0), 1.5);
  EXPECT_EQ(estimator.current_estimate.propagator->tle()->key, key);

  Eigen::VectorXd along_track = Eigen::VectorXd::Zero(6);
  along_track[4] = 0.25;
  // An accepted correction installs a new propagating set but keeps the estimate's identity.
  ASSERT_TRUE(batch_least_squares_apply_step(estimator, along_track).ok());
  EXPECT_NE(estimator.current_estimate.propagator->tle()->key, key);
  EXPECT_EQ(estimator.current_estimate.id, given.id);
  estimator.release();
  given.release();
}

// Each entry is the mean of row products, with no mean subtracted. Column 3 holds 4 and 2, giving
// (16 + 4) / 2 = 10 and a sigma of sqrt(10). No rows gives nothing.
TEST(EstimatorCovariance, IsTheSecondMomentOfTheResidualComponents) {
  EXPECT_FALSE(residual_component_covariance({}).has_value());
  const std::vector<std::array<double, 6>> rows{{1, 2, 3, 4, 5, 6}, {-1, 0, 3, 2, 1, -6}};
  const Covariance c = *residual_component_covariance(rows);
  EXPECT_EQ(c.covariance_type, CovarianceType::Relative);
  const std::vector<double> sigmas = covariance_sigmas(c);
  const std::vector<double> want{1.0, std::sqrt(2.0), 3.0, std::sqrt(10.0), std::sqrt(13.0), 6.0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(sigmas[k], want[k], 1e-15) << k;
  EXPECT_EQ(covariance_get_element(c, 0, 1).value(), 1.0);   // (1*2 + -1*0) / 2
  EXPECT_EQ(covariance_get_element(c, 5, 0).value(), 6.0);   // (6*1 + -6*-1) / 2
}

}  // namespace
