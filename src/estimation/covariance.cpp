/*
 * Copies matrices into and out of a flat column-major record of 36 doubles and reads or writes
 * single elements and the diagonal sigmas. element_index is the one place that maps (row, column)
 * to a slot and aborts on a bad index, so each caller-facing accessor first passes through
 * refused_index and turns a bad index into an IndexError before element_index is reached.
 */
#include "src/estimation/covariance.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "src/foundation/outcome.hpp"

namespace vorantis {
namespace {

constexpr uint64_t kSize = 6;

std::size_t element_index(uint64_t i, uint64_t j) {
  vb::expect(i < kSize && j < kSize, "Matrix index out of bounds.");
  // Column-major slot: (row 1, column 2) lands at 2 * 6 + 1 = 13.
  return static_cast<std::size_t>(j * kSize + i);
}

}  // namespace

// Rows and columns past the sixth are ignored, so a 7 x 7 matrix gives its upper-left block.
Covariance covariance_from_matrix(const Eigen::MatrixXd& matrix, CovarianceType type) {
  vb::expect(matrix.rows() >= static_cast<Eigen::Index>(kSize) && matrix.cols() >= static_cast<Eigen::Index>(kSize),
             "Matrix slicing out of bounds.");
  Covariance covariance;
  covariance.covariance_type = type;
  for (uint64_t j = 0; j < kSize; ++j)
    for (uint64_t i = 0; i < kSize; ++i)
      covariance.elements[element_index(i, j)] =
          matrix(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
  return covariance;
}

// Indices come from the caller: one past the matrix is a Python IndexError, as for a list.
std::optional<vb::Error> refused_index(uint64_t i, uint64_t j) {
  if (i < kSize && j < kSize) return std::nullopt;
  return vb::Error{vb::ErrorKind::IndexError, "Covariance index (" + std::to_string(i) + ", " + std::to_string(j) +
                                                  ") is out of range: rows and columns are 0 to 5"};
}

vb::Result<double> covariance_get_element(const Covariance& covariance, uint64_t i, uint64_t j) {
  // Checked before element_index, whose own check would abort instead of returning an error.
  if (auto refused = refused_index(i, j)) return std::move(*refused);
  return covariance.elements[element_index(i, j)];
}

vb::Result<void> covariance_set_element(Covariance& covariance, uint64_t i, uint64_t j, double value) {
  if (auto refused = refused_index(i, j)) return std::move(*refused);
  covariance.elements[element_index(i, j)] = value;
  return {};
}

std::vector<double> covariance_sigmas(const Covariance& covariance) {
  std::vector<double> sigmas;
  sigmas.reserve(kSize);
  // Diagonal slots are k * 7: 0, 7, 14, 21, 28, 35.
  for (uint64_t k = 0; k < kSize; ++k) sigmas.push_back(std::sqrt(covariance.elements[element_index(k, k)]));
  return sigmas;
}

}  // namespace vorantis
