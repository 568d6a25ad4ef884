#include "src/estimation/batch_least_squares.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "src/bodies/satellite_corrections.hpp"
#include "src/elements/uuid_v4.hpp"
#include "src/estimation/lu_solve.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

constexpr double kSameEpochDays = 1e-10;

// Values an estimated coefficient of 0 starts from, so that its partials are not all zero.
constexpr double kSeedSrpCoefficient = 0.03;
constexpr double kSeedDragCoefficient = 0.01;
constexpr double kSeedArea = 1.0;
constexpr double kSeedMass = 1.0;

bool is_gp_type(KeplerianType type) {
  return type == KeplerianType::MeanKozaiGP || type == KeplerianType::MeanBrouwerGP;
}

void replace_estimate(BatchLeastSquares& estimator, Satellite replacement) {
  Satellite previous = std::move(estimator.current_estimate);
  estimator.current_estimate = std::move(replacement);
  previous.release();
}

}  // namespace

void BatchLeastSquares::release() {
  current_estimate.release();
  a_priori.release();
}

vb::Result<BatchLeastSquares> batch_least_squares_new(std::vector<Observation> observations,
                                                      const Satellite& a_priori) {
  if (!a_priori.keplerian_state) return vb::value_error(kNoKeplerianState);
  BatchLeastSquares estimator;
  estimator.observations = std::move(observations);
  estimator.output_type = a_priori.keplerian_state->keplerian_type;
  estimator.a_priori = a_priori.clone();
  estimator.current_estimate = estimator.a_priori.clone();
  return estimator;
}

void batch_least_squares_clear_solution(BatchLeastSquares& estimator) {
  estimator.iteration_count = 0;
  estimator.converged = false;
  estimator.delta_x.reset();
  estimator.weighted_rms.reset();
}

namespace {

// The estimate a reset builds, apart from the estimator so that a refusal changes nothing.
vb::Result<Satellite> estimate_from_a_priori(const BatchLeastSquares& estimator) {
  const Satellite& a_priori = estimator.a_priori;
  if (!a_priori.keplerian_state) return vb::value_error(kNoKeplerianState);
  Satellite estimate;
  estimate.id = new_uuid_v4();
  estimate.name = a_priori.name;
  estimate.norad_id = a_priori.norad_id;

  ForceProperties force_properties = a_priori.force_properties;
  if (estimator.estimate_srp && a_priori.force_properties.srp_coefficient == 0.0) {
    force_properties.srp_coefficient = kSeedSrpCoefficient;
    force_properties.srp_area = kSeedArea;
    force_properties.mass = kSeedMass;
  }
  if (estimator.estimate_drag && a_priori.force_properties.drag_coefficient == 0.0) {
    std::fputs(kSeedingDragNotice, stdout);
    std::fflush(stdout);
    force_properties.drag_coefficient = kSeedDragCoefficient;
    force_properties.drag_area = kSeedArea;
    force_properties.mass = kSeedMass;
  }
  satellite_set_force_properties(estimate, force_properties);

  // Element values are taken as they are: only the type they are read as changes.
  KeplerianState state = *a_priori.keplerian_state;
  state.keplerian_type = estimator.output_type;
  // A state libsaal refuses comes back as a value: the estimator refuses it and keeps what it had.
  vb::Result<void> stored = satellite_set_keplerian_state(estimate, state);
  if (!stored.ok()) return vb::value_error(std::move(stored).error().message);
  return estimate;
}

// Changes one setting and resets; when the reset is refused the setting goes back.
template <class T>
vb::Result<void> set_and_reset(BatchLeastSquares& estimator, T BatchLeastSquares::*field, T value) {
  T previous = std::exchange(estimator.*field, std::move(value));
  vb::Result<void> reset = batch_least_squares_reset_estimate(estimator);
  if (!reset.ok()) estimator.*field = std::move(previous);
  return reset;
}

}  // namespace

vb::Result<void> batch_least_squares_reset_estimate(BatchLeastSquares& estimator) {
  auto estimate = estimate_from_a_priori(estimator);
  if (!estimate.ok()) return std::move(estimate).error();
  replace_estimate(estimator, std::move(estimate).value());
  batch_least_squares_clear_solution(estimator);
  if (estimator.estimate_srp && is_gp_type(estimator.output_type)) estimator.estimate_srp = false;
  return {};
}

vb::Result<void> batch_least_squares_set_a_priori(BatchLeastSquares& estimator, const Satellite& a_priori) {
  if (!a_priori.keplerian_state) return vb::value_error(kNoKeplerianState);
  Satellite previous = std::exchange(estimator.a_priori, a_priori.clone());
  vb::Result<void> reset = batch_least_squares_reset_estimate(estimator);
  if (!reset.ok()) std::swap(previous, estimator.a_priori);
  previous.release();
  return reset;
}

vb::Result<void> batch_least_squares_set_output_type(BatchLeastSquares& estimator, KeplerianType type) {
  return set_and_reset(estimator, &BatchLeastSquares::output_type, type);
}

vb::Result<void> batch_least_squares_set_estimate_drag(BatchLeastSquares& estimator, bool estimate_drag) {
  return set_and_reset(estimator, &BatchLeastSquares::estimate_drag, estimate_drag);
}

vb::Result<void> batch_least_squares_set_estimate_srp(BatchLeastSquares& estimator, bool estimate_srp) {
  return set_and_reset(estimator, &BatchLeastSquares::estimate_srp, estimate_srp);
}

vb::Result<void> batch_least_squares_set_observations(BatchLeastSquares& estimator,
                                                      std::vector<Observation> observations) {
  return set_and_reset(estimator, &BatchLeastSquares::observations, std::move(observations));
}

Epoch batch_least_squares_reference_epoch(std::span<const Epoch> observation_epochs) {
  vb::expect(!observation_epochs.empty(), "the estimator has no observations");
  // Instants compared, whatever their labels: a TAI count is 37 s later than the UTC count of the
  // same instant. A count with no UTC instant is compared as stored.
  const auto instant = [](const Epoch& epoch) {
    const vb::Result<double> utc = epoch_utc_days(epoch);
    return utc.ok() ? utc.value() : epoch.days_since_1950;
  };
  Epoch chosen = observation_epochs.front();
  double chosen_instant = instant(chosen);
  for (const Epoch& epoch : observation_epochs.subspan(1)) {
    const double days = instant(epoch);
    if (days >= chosen_instant || std::abs(days - chosen_instant) < kSameEpochDays) {
      chosen = epoch;
      chosen_instant = days;
    }
  }
  return chosen;
}

NormalEquationsStep normal_equations_step(const PartialsMatrix& h, const Eigen::VectorXd& weights,
                                          const Eigen::VectorXd& residuals) {
  vb::expect(h.rows() == weights.rows() && h.rows() == residuals.rows(),
             "partials, weights and residuals differ in length");
  const Eigen::Index m = h.rows();
  // W is diagonal: H' W is H' with each column scaled by its weight.
  const Eigen::MatrixXd a = h.transpose() * weights.asDiagonal();
  NormalEquationsStep step;
  step.weighted_rms = std::sqrt(residuals.dot(weights.cwiseProduct(residuals)) / static_cast<double>(m));
  // Fewer measured values than parameters cannot determine a correction, whatever the LU makes of it.
  if (m < h.cols()) return step;
  std::optional<Eigen::VectorXd> delta = lu_solve_partial_pivoting(a * h, a * residuals);
  if (delta && delta->allFinite()) step.delta = std::move(delta);
  return step;
}

void batch_least_squares_record_weighted_rms(BatchLeastSquares& estimator, double weighted_rms) {
  // A NaN difference fails the test; converged is never cleared here.
  if (estimator.weighted_rms && std::abs(weighted_rms - *estimator.weighted_rms) < kConvergenceThreshold) {
    estimator.converged = true;
  }
  estimator.weighted_rms = weighted_rms;
}

vb::Result<void> batch_least_squares_apply_step(BatchLeastSquares& estimator,
                                                const std::optional<Eigen::VectorXd>& delta) {
  if (!delta) {
    estimator.delta_x.reset();
    return vb::runtime_error(kUnableToComputeDeltaX);
  }
  estimator.delta_x = std::vector<double>(delta->begin(), delta->end());
  auto corrected = satellite_apply_correction(estimator.current_estimate, *estimator.delta_x,
                                              estimator.estimate_drag, estimator.estimate_srp);
  if (!corrected.ok()) return vb::runtime_error(kUnableToSolveOrbitState + corrected.error().message);
  replace_estimate(estimator, std::move(corrected).value());
  return {};
}

std::optional<Covariance> residual_component_covariance(const std::vector<std::array<double, 6>>& rows) {
  if (rows.empty()) return std::nullopt;
  Eigen::MatrixXd e(static_cast<Eigen::Index>(rows.size()), 6);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (Eigen::Index k = 0; k < 6; ++k) e(static_cast<Eigen::Index>(i), k) = rows[i][static_cast<std::size_t>(k)];
  }
  // No mean removed and n, not n - 1: the residuals' second moments about zero.
  const Eigen::MatrixXd c = (e.transpose() * e) / static_cast<double>(rows.size());
  return covariance_from_matrix(c, CovarianceType::Relative);
}

}  // namespace vorantis
