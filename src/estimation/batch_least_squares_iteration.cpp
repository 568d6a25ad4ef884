#include "src/estimation/batch_least_squares_iteration.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "binding/vb/cancellation.hpp"
#include "src/bodies/satellite_corrections.hpp"
#include "src/estimation/measurements.hpp"

namespace vorantis {
namespace {

// The observations' measured values and weights stacked in observation order, and which rows
// hold right ascensions.
struct StackedMeasurements {
  Eigen::VectorXd values;
  Eigen::VectorXd weights;
  std::vector<bool> wrapped;
};

StackedMeasurements stack_measurements(const std::vector<Observation>& observations) {
  std::vector<double> values, weights;
  std::vector<bool> wrapped;
  for (const Observation& observation : observations) {
    MeasuredValues measured = observation_values_and_weights(observation);
    values.insert(values.end(), measured.values.begin(), measured.values.end());
    weights.insert(weights.end(), measured.weights.begin(), measured.weights.end());
    for (MeasurementKind kind : observation_measurement_kinds(observation)) wrapped.push_back(is_wrapped_kind(kind));
  }
  return {Eigen::Map<Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size())),
          Eigen::Map<Eigen::VectorXd>(weights.data(), static_cast<Eigen::Index>(weights.size())), std::move(wrapped)};
}

// Every observation's predictions, stacked like the measurements; the first error ends it.
vb::Result<std::vector<double>> stacked_predictions(const std::vector<Observation>& observations,
                                                    const Satellite& satellite) {
  std::vector<double> stacked;
  for (const Observation& observation : observations) {
    vb::cancellation::stop_point();
    auto predicted = observation_predicted_values(observation, satellite);
    if (!predicted.ok()) return std::move(predicted).error();
    stacked.insert(stacked.end(), predicted.value().begin(), predicted.value().end());
  }
  return stacked;
}

vb::Error as_runtime_error(vb::Error error) { return vb::runtime_error(std::move(error.message)); }

}  // namespace

vb::Result<void> batch_least_squares_iterate(BatchLeastSquares& estimator) {
  ++estimator.iteration_count;
  const std::vector<Observation>& observations = estimator.observations;
  const StackedMeasurements measured = stack_measurements(observations);

  auto predicted = stacked_predictions(observations, estimator.current_estimate);
  if (!predicted.ok()) return as_runtime_error(std::move(predicted).error());
  Eigen::VectorXd residuals = measured.values - Eigen::Map<const Eigen::VectorXd>(predicted.value().data(),
                                                                                 measured.values.rows());
  for (Eigen::Index k = 0; k < residuals.rows(); ++k) {
    if (measured.wrapped[static_cast<std::size_t>(k)]) residuals[k] = wrapped_degrees(residuals[k]);
  }

  // The partials of all observations at once: each perturbed set is built once per iteration and
  // predicts every observation, which gives the same rows as one set per observation.
  // tle_jacobian predicts its nominal set first: that is the estimate's own prediction, made above.
  bool nominal_pending = true;
  const PredictionFunction predict = [&](const Satellite& satellite) -> vb::Result<std::vector<double>> {
    if (std::exchange(nominal_pending, false)) return predicted.value();
    return stacked_predictions(observations, satellite);
  };
  auto partials = satellite_get_jacobian(estimator.current_estimate, predict, estimator.estimate_drag,
                                         estimator.estimate_srp, measured.wrapped);
  if (!partials.ok()) return as_runtime_error(std::move(partials).error());

  const NormalEquationsStep step = normal_equations_step(partials.value(), measured.weights, residuals);
  batch_least_squares_record_weighted_rms(estimator, step.weighted_rms);
  return batch_least_squares_apply_step(estimator, step.delta);
}

std::optional<SolveFailure> batch_least_squares_solve(BatchLeastSquares& estimator) {
  batch_least_squares_clear_solution(estimator);
  if (estimator.observations.empty()) return SolveFailure{false, vb::runtime_error(kNoObservationsToSolve)};
  std::vector<Epoch> epochs;
  epochs.reserve(estimator.observations.size());
  for (const Observation& observation : estimator.observations) epochs.push_back(observation.epoch);
  auto moved = satellite_reepoched_copy(estimator.current_estimate, batch_least_squares_reference_epoch(epochs));
  if (!moved.ok()) return SolveFailure{false, as_runtime_error(std::move(moved).error())};
  Satellite previous = std::exchange(estimator.current_estimate, std::move(moved).value());
  previous.release();

  for (uint64_t i = 0; i < estimator.max_iterations; ++i) {
    vb::Result<void> step = batch_least_squares_iterate(estimator);
    if (!step.ok()) return SolveFailure{true, std::move(step).error()};
    if (estimator.converged) break;
  }
  return std::nullopt;
}

std::vector<std::pair<Epoch, ObservationResidual>> batch_least_squares_residual_list(
    const BatchLeastSquares& estimator) {
  std::vector<std::pair<Epoch, ObservationResidual>> residuals;
  residuals.reserve(estimator.observations.size());
  for (const Observation& observation : estimator.observations) {
    std::optional<ObservationResidual> residual = compute_observation_residual(observation, estimator.current_estimate);
    if (!residual) return {};
    residuals.emplace_back(observation.epoch, *residual);
  }
  return residuals;
}

std::optional<double> batch_least_squares_rms(const BatchLeastSquares& estimator) {
  double sum = 0.0;
  for (const Observation& observation : estimator.observations) {
    std::optional<ObservationResidual> residual = compute_observation_residual(observation, estimator.current_estimate);
    if (!residual) return std::nullopt;
    sum += residual->range * residual->range;
  }
  // No observations: 0 / 0.
  return std::sqrt(sum / static_cast<double>(estimator.observations.size()));
}

std::optional<Covariance> batch_least_squares_covariance(const BatchLeastSquares& estimator) {
  std::vector<std::array<double, 6>> rows;
  for (const auto& [epoch, r] : batch_least_squares_residual_list(estimator)) {
    rows.push_back({r.radial, r.in_track, r.cross_track, r.radial_velocity, r.in_track_velocity,
                    r.cross_track_velocity});
  }
  return residual_component_covariance(rows);
}

}  // namespace vorantis
