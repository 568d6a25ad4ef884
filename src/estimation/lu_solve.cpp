/*
 * Solves N x = b on its own copies of N and b: N is factored in place with row exchanges, the same
 * exchanges are replayed on b, then forward and back substitution follow. A zero pivot column is
 * skipped during factoring and reported only when back substitution meets the zero diagonal.
 */
#include "src/estimation/lu_solve.hpp"

#include <cmath>
#include <vector>

#include "src/foundation/outcome.hpp"

namespace vorantis {

std::optional<Eigen::VectorXd> lu_solve_partial_pivoting(Eigen::MatrixXd n, Eigen::VectorXd b) {
  const Eigen::Index size = n.rows();
  vb::expect(n.cols() == size && b.rows() == size, "the normal equations are not square");

  // Factor in place: multipliers below the diagonal, U on and above it.
  std::vector<std::pair<Eigen::Index, Eigen::Index>> exchanges;
  for (Eigen::Index j = 0; j < size; ++j) {
    Eigen::Index pivot_row = j;
    // The strict comparison below keeps the diagonal row on ties, so rows move only for a larger
    // magnitude.
    double largest = std::abs(n(j, j));
    for (Eigen::Index i = j + 1; i < size; ++i) {
      if (std::abs(n(i, j)) > largest) {
        largest = std::abs(n(i, j));
        pivot_row = i;
      }
    }
    // Nothing to eliminate with; the zero shows up on U's diagonal below.
    if (largest == 0.0) continue;
    if (pivot_row != j) {
      n.row(j).swap(n.row(pivot_row));
      // Kept in factoring order, because each exchange acts on rows already moved by earlier ones.
      exchanges.emplace_back(j, pivot_row);
    }
    const double inverse_pivot = 1.0 / n(j, j);
    for (Eigen::Index r = j + 1; r < size; ++r) {
      n(r, j) *= inverse_pivot;
      for (Eigen::Index k = j + 1; k < size; ++k) n(r, k) -= n(r, j) * n(j, k);
    }
  }

  for (const auto& [row, other] : exchanges) std::swap(b(row), b(other));
  for (Eigen::Index r = 0; r < size; ++r) {
    // L has an implicit unit diagonal, so there is no division here.
    for (Eigen::Index k = 0; k < r; ++k) b(r) -= n(r, k) * b(k);
  }
  for (Eigen::Index r = size - 1; r >= 0; --r) {
    // Only an exact zero is refused; a tiny nonzero pivot still divides.
    if (n(r, r) == 0.0) return std::nullopt;
    for (Eigen::Index k = r + 1; k < size; ++k) b(r) -= n(r, k) * b(k);
    b(r) /= n(r, r);
  }
  return b;
}

}  // namespace vorantis
