// The batch least-squares estimator's state and the parts of its work that do not depend on how
// observations are measured: construction, the reset of the estimate from the a-priori satellite,
// the reference epoch of a solve, one Gauss-Newton step on stacked measurements, and the covariance
// of residual components. The iteration over observations is batch_least_squares_iteration.hpp.
#pragma once

#include <Eigen/Dense>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/tle_corrections.hpp"
#include "src/estimation/covariance.hpp"
#include "src/estimation/observation.hpp"

namespace vorantis {

inline constexpr uint64_t kDefaultMaxIterations = 20;
// A step whose weighted RMS changed by less than this from the previous one has converged.
inline constexpr double kConvergenceThreshold = 0.001;
inline constexpr const char* kUnableToComputeDeltaX = "Unable to compute delta_x";
inline constexpr const char* kUnableToSolveOrbitState = "Unable to solve orbit state. ";
inline constexpr const char* kSeedingDragNotice = "Seeding drag force properties\n";

inline constexpr const char* kNoKeplerianState = "The a-priori satellite has no Keplerian state";

struct BatchLeastSquares {
  std::vector<Observation> observations;
  Satellite a_priori;
  Satellite current_estimate;
  KeplerianType output_type = KeplerianType::MeanKozaiGP;
  bool estimate_drag = false;
  bool estimate_srp = false;
  uint64_t max_iterations = kDefaultMaxIterations;
  uint64_t iteration_count = 0;
  bool converged = false;
  std::optional<double> weighted_rms;
  std::optional<std::vector<double>> delta_x;

  // Hands back both satellites' keys.
  void release();
};

// The estimate starts as a copy of the a-priori satellite, under keys of its own. An a-priori
// without a Keplerian state has nothing to estimate from: a ValueError.
vb::Result<BatchLeastSquares> batch_least_squares_new(std::vector<Observation> observations,
                                                      const Satellite& a_priori);

// Counters, convergence, weighted RMS and correction cleared (the start of a reset or a solve).
void batch_least_squares_clear_solution(BatchLeastSquares& estimator);

// A new estimate from the a-priori: a fresh id, its name and NORAD number, its force properties
// (seeded where an estimated coefficient is 0), its Keplerian state under the output type, and the
// solution cleared. SRP is not estimated for GP sets. An element set that cannot be built (an
// osculating output type, a set libsaal refuses) is a ValueError and leaves the estimator as it was.
vb::Result<void> batch_least_squares_reset_estimate(BatchLeastSquares& estimator);

// The setters that rebuild the estimate. A setting whose estimate cannot be built is refused with
// the reset's ValueError and the estimator keeps its previous setting and estimate.
vb::Result<void> batch_least_squares_set_a_priori(BatchLeastSquares& estimator, const Satellite& a_priori);
vb::Result<void> batch_least_squares_set_output_type(BatchLeastSquares& estimator, KeplerianType type);
vb::Result<void> batch_least_squares_set_estimate_drag(BatchLeastSquares& estimator, bool estimate_drag);
vb::Result<void> batch_least_squares_set_estimate_srp(BatchLeastSquares& estimator, bool estimate_srp);
vb::Result<void> batch_least_squares_set_observations(BatchLeastSquares& estimator,
                                                      std::vector<Observation> observations);

// The epoch a solve moves the estimate to: the latest observation epoch by instant (whatever the
// labels), a later one in the list winning ties (and near-ties under 1e-10 day). None is an
// internal abort.
Epoch batch_least_squares_reference_epoch(std::span<const Epoch> observation_epochs);

// One Gauss-Newton step on stacked measurements: partials H (m x n), weights w and residuals r (m).
struct NormalEquationsStep {
  double weighted_rms = 0.0;           // sqrt(r' W r / m); NaN for m = 0
  std::optional<Eigen::VectorXd> delta;  // absent when N delta = H' W r has no usable solution
};
NormalEquationsStep normal_equations_step(const PartialsMatrix& h, const Eigen::VectorXd& weights,
                                          const Eigen::VectorXd& residuals);

// Records a step's weighted RMS, setting `converged` when it changed by less than the threshold.
void batch_least_squares_record_weighted_rms(BatchLeastSquares& estimator, double weighted_rms);

// The end of a step: the correction kept and applied to a copy of the estimate, which replaces it.
// No correction, or a copy that cannot be made, is a RuntimeError and leaves the estimate as it was.
vb::Result<void> batch_least_squares_apply_step(BatchLeastSquares& estimator,
                                                const std::optional<Eigen::VectorXd>& delta);

// Rows of residual components (radial, in-track, cross-track and their rates): E' E / n, type
// Relative; no rows gives nothing.
std::optional<Covariance> residual_component_covariance(const std::vector<std::array<double, 6>>& rows);

}  // namespace vorantis
