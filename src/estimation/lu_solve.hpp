// The solve of the estimator's normal equations N x = b: LU decomposition with partial pivoting,
// written out because the estimator must tell a singular system from a solvable one exactly (a
// parameter that no measurement sees leaves an all-zero pivot column), which Eigen's partial-pivot
// LU does not report.
#pragma once

#include <Eigen/Dense>

#include <optional>

namespace vorantis {

// x with N x = b, or nothing when an upper-triangle diagonal entry is exactly zero. N is square and
// b has as many rows.
std::optional<Eigen::VectorXd> lu_solve_partial_pivoting(Eigen::MatrixXd n, Eigen::VectorXd b);

}  // namespace vorantis
