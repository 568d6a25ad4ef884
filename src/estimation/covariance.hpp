// A 6 x 6 covariance matrix with its CovarianceType. Elements are stored column by column and each
// on its own: the record does not keep the matrix symmetric.
#pragma once

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/enums/covariance_type.hpp"

namespace vorantis {

struct Covariance {
  std::array<double, 36> elements{};  // (row i, column j) at j * 6 + i
  CovarianceType covariance_type = CovarianceType::Inertial;
};

// The upper-left 6 x 6 block of `matrix`; a smaller matrix ends the call with an internal abort.
Covariance covariance_from_matrix(const Eigen::MatrixXd& matrix, CovarianceType type);

// Indices above 5 are an IndexError and leave the matrix unchanged.
vb::Result<double> covariance_get_element(const Covariance& covariance, uint64_t i, uint64_t j);
vb::Result<void> covariance_set_element(Covariance& covariance, uint64_t i, uint64_t j, double value);

inline CovarianceType covariance_type_of(const Covariance& covariance) { return covariance.covariance_type; }
// Square roots of the six diagonal elements (NaN for a negative one).
std::vector<double> covariance_sigmas(const Covariance& covariance);

}  // namespace vorantis
