/*
 * Runs the batch least-squares estimator's iterations over its observations and reports on the
 * estimate that results. Each iteration stacks every observation's measured values and weights,
 * has the current estimate predict them all in one batch call, and forms residuals. It then builds
 * partials from perturbed sets that predict the same way, takes one normal-equations step, records
 * its weighted RMS and replaces the estimate with the corrected copy. A solve first clears the
 * solution and moves the estimate to the reference epoch. It then repeats iterations until
 * convergence or the iteration limit.
 */
#include "src/estimation/batch_least_squares_iteration.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/bodies/satellite_corrections.hpp"
#include "src/estimation/measurements.hpp"
#include "src/propagation/inertial_propagator_states.hpp"

namespace vorantis {
namespace {

// The observations' measured values and weights stacked in observation order, which rows hold
// right ascensions, and each observation's measured kinds.
struct StackedMeasurements {
  // One entry per measured value, across all observations in order.
  Eigen::VectorXd values;
  Eigen::VectorXd weights;
  // One flag per measured kind; residual row k is looked up here as wrapped[k], so kinds must give
  // as many rows as values does.
  std::vector<bool> wrapped;
  // One list per observation, used to split the stacked rows back per observation when predicting.
  std::vector<std::vector<MeasurementKind>> kinds;
};

StackedMeasurements stack_measurements(const std::vector<Observation>& observations) {
  std::vector<double> values, weights;
  StackedMeasurements stacked;
  stacked.kinds.reserve(observations.size());
  for (const Observation& observation : observations) {
    MeasuredValues measured = observation_values_and_weights(observation);
    values.insert(values.end(), measured.values.begin(), measured.values.end());
    weights.insert(weights.end(), measured.weights.begin(), measured.weights.end());
    stacked.kinds.push_back(observation_measurement_kinds(observation));
    for (MeasurementKind kind : stacked.kinds.back()) stacked.wrapped.push_back(is_wrapped_kind(kind));
  }
  // Assigning the Map copies the buffer into the vector, which is needed because `values` and
  // `weights` are locals that end with this call.
  stacked.values = Eigen::Map<Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
  stacked.weights = Eigen::Map<Eigen::VectorXd>(weights.data(), static_cast<Eigen::Index>(weights.size()));
  return stacked;
}

// Every observation's predictions by each of the sets, stacked like the measurements: each set at
// all observation times in one batch call, one set at a time so that only one set's states are
// held at once. The first error, set by set in the order given, ends it.
vb::Result<std::vector<std::vector<double>>> predictions_of_sets(const std::vector<Observation>& observations,
                                                                 const StackedMeasurements& measured,
                                                                 std::span<const double> ds50,
                                                                 std::span<const InertialPropagator* const> sets,
                                                                 std::span<const std::string* const> ids) {
  std::vector<std::vector<double>> predictions;
  predictions.reserve(sets.size());
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // One state per entry of ds50, absent where the set gives none.
    const std::vector<std::optional<CartesianState>> states = inertial_propagator_states_at(*sets[k], ds50);
    auto predicted = stacked_predicted_values(observations, measured.kinds, states, *ids[k]);
    // Predictions already made for earlier sets are dropped along with the rest.
    if (!predicted.ok()) return std::move(predicted).error();
    predictions.push_back(std::move(predicted).value());
  }
  return predictions;
}

// The estimate's own predictions; a satellite without a propagator has none at any observation.
vb::Result<std::vector<double>> estimate_predictions(const std::vector<Observation>& observations,
                                                    const StackedMeasurements& measured, std::span<const double> ds50,
                                                    const Satellite& estimate) {
  if (!estimate.propagator) {
    // One absent state per observation, so every prediction is made from no state.
    const std::vector<std::optional<CartesianState>> none(observations.size());
    return stacked_predicted_values(observations, measured.kinds, none, estimate.id);
  }
  // One-element arrays let the single estimate go through the same batch path as the perturbed
  // sets; its one prediction list is the front.
  const InertialPropagator* set[1] = {&*estimate.propagator};
  const std::string* id[1] = {&estimate.id};
  auto predicted = predictions_of_sets(observations, measured, ds50, set, id);
  if (!predicted.ok()) return std::move(predicted).error();
  return std::move(predicted.value().front());
}

// Any error becomes a RuntimeError with the same message.
vb::Error as_runtime_error(vb::Error error) { return vb::runtime_error(std::move(error.message)); }

}  // namespace

vb::Result<void> batch_least_squares_iterate(BatchLeastSquares& estimator) {
  // Counted before any work, so an iteration that fails still counts.
  ++estimator.iteration_count;
  const std::vector<Observation>& observations = estimator.observations;
  const StackedMeasurements measured = stack_measurements(observations);

  const std::vector<double> ds50 = observation_day_counts(observations);

  auto predicted = estimate_predictions(observations, measured, ds50, estimator.current_estimate);
  if (!predicted.ok()) return as_runtime_error(std::move(predicted).error());
  // The predictions are assumed to have exactly as many rows as the measured values.
  Eigen::VectorXd residuals = measured.values - Eigen::Map<const Eigen::VectorXd>(predicted.value().data(),
                                                                                 measured.values.rows());
  for (Eigen::Index k = 0; k < residuals.rows(); ++k) {
    if (measured.wrapped[static_cast<std::size_t>(k)]) residuals[k] = wrapped_degrees(residuals[k]);
  }

  // The partials of all observations at once: every perturbed set is built once per iteration and
  // all of them predict every observation in one batch call, which gives the same rows as one set
  // per observation.
  const SetsPrediction predict_sets = [&](std::span<const InertialPropagator* const> sets) {
    std::vector<const std::string*> ids;
    ids.reserve(sets.size());
    for (const InertialPropagator* set : sets) ids.push_back(&set->tle()->id);
    return predictions_of_sets(observations, measured, ds50, sets, ids);
  };
  // The unperturbed predictions are the baseline that the perturbed ones are compared with.
  auto partials = satellite_get_jacobian_of_sets(estimator.current_estimate, predicted.value(), predict_sets,
                                                 estimator.estimate_drag, estimator.estimate_srp, measured.wrapped);
  if (!partials.ok()) return as_runtime_error(std::move(partials).error());

  const NormalEquationsStep step = normal_equations_step(partials.value(), measured.weights, residuals);
  // Recorded before the step is applied, so this is the RMS of the estimate before correction, and
  // `converged` can be set even when the correction then fails.
  batch_least_squares_record_weighted_rms(estimator, step.weighted_rms);
  return batch_least_squares_apply_step(estimator, step.delta);
}

std::optional<SolveFailure> batch_least_squares_solve(BatchLeastSquares& estimator) {
  batch_least_squares_clear_solution(estimator);
  // The flag is false for failures before any iteration and true for a failed iteration.
  if (estimator.observations.empty()) return SolveFailure{false, vb::runtime_error(kNoObservationsToSolve)};
  std::vector<Epoch> epochs;
  epochs.reserve(estimator.observations.size());
  for (const Observation& observation : estimator.observations) epochs.push_back(observation.epoch);
  // The estimate is moved to the latest observation epoch before iterating, so every iteration
  // works from that epoch.
  auto moved = satellite_reepoched_copy(estimator.current_estimate, batch_least_squares_reference_epoch(epochs));
  if (!moved.ok()) return SolveFailure{false, as_runtime_error(std::move(moved).error())};
  Satellite previous = std::exchange(estimator.current_estimate, std::move(moved).value());
  // The replaced estimate's keys are handed back only after the new one is in place.
  previous.release();

  // A limit of 0 runs no iteration and leaves only the re-epoched estimate; convergence is tested
  // after each step has been applied.
  for (uint64_t i = 0; i < estimator.max_iterations; ++i) {
    vb::Result<void> step = batch_least_squares_iterate(estimator);
    if (!step.ok()) return SolveFailure{true, std::move(step).error()};
    if (estimator.converged) break;
  }
  // Reached both on convergence and when the limit runs out unconverged.
  return std::nullopt;
}

std::vector<std::pair<Epoch, ObservationResidual>> batch_least_squares_residual_list(
    const BatchLeastSquares& estimator) {
  std::vector<std::pair<Epoch, ObservationResidual>> residuals;
  residuals.reserve(estimator.observations.size());
  for (const Observation& observation : estimator.observations) {
    std::optional<ObservationResidual> residual = compute_observation_residual(observation, estimator.current_estimate);
    // One observation without a residual empties the whole list rather than leaving it partial.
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
    // Only the range component enters this RMS.
    sum += residual->range * residual->range;
  }
  // No observations: 0 / 0.
  return std::sqrt(sum / static_cast<double>(estimator.observations.size()));
}

std::optional<Covariance> batch_least_squares_covariance(const BatchLeastSquares& estimator) {
  std::vector<std::array<double, 6>> rows;
  // An empty residual list, whether from no observations or one failed residual, gives no
  // covariance.
  for (const auto& [epoch, r] : batch_least_squares_residual_list(estimator)) {
    rows.push_back({r.radial, r.in_track, r.cross_track, r.radial_velocity, r.in_track_velocity,
                    r.cross_track_velocity});
  }
  return residual_component_covariance(rows);
}

}  // namespace vorantis
