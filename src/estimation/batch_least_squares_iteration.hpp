// The estimator's work over its observations: one Gauss-Newton iteration, the solve that repeats
// it, and the residuals, RMS and covariance of the current estimate.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/estimation/batch_least_squares.hpp"
#include "src/estimation/observation_residual.hpp"

namespace vorantis {

inline constexpr const char* kNoObservationsToSolve = "No observations to solve with";

// One iteration: measured values and weights of every observation, the estimate's predictions and
// partials, the weighted RMS (and convergence) of the estimate the step started from, then the
// correction, which replaces the estimate by a corrected copy. `iteration_count` counts the step
// whatever happens; every failure is a RuntimeError and leaves the estimate as it was.
vb::Result<void> batch_least_squares_iterate(BatchLeastSquares& estimator);

// Why a solve stopped short: moving the estimate to the reference epoch failed, or an iteration did
// (the binding raises the latter wrapped in a RuntimeError of its own).
struct SolveFailure {
  bool in_iteration = false;
  vb::Error error;
};

// Clears the solution, moves the estimate to the latest observation epoch and iterates until the
// weighted RMS settles or `max_iterations` is reached. No observations is a RuntimeError.
std::optional<SolveFailure> batch_least_squares_solve(BatchLeastSquares& estimator);

// The residual of every observation against the current estimate, with its epoch; empty when any
// of them is unavailable.
std::vector<std::pair<Epoch, ObservationResidual>> batch_least_squares_residual_list(const BatchLeastSquares& estimator);

// RMS of the residuals' range values: nothing when a residual is unavailable, NaN with no observations.
std::optional<double> batch_least_squares_rms(const BatchLeastSquares& estimator);

// Second moments of the residual components (Relative); nothing without residuals.
std::optional<Covariance> batch_least_squares_covariance(const BatchLeastSquares& estimator);

}  // namespace vorantis
