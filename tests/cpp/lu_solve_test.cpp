// The normal-equation solve against Eigen's own LU, and its refusal of singular systems.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <random>

#include "src/estimation/lu_solve.hpp"

namespace {

using vorantis::lu_solve_partial_pivoting;

TEST(LuSolve, AgreesWithEigenOnRandomSystems) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (int size : {1, 2, 6, 7, 8, 20}) {
    for (int trial = 0; trial < 20; ++trial) {
      Eigen::MatrixXd n = Eigen::MatrixXd::NullaryExpr(size, size, [&] { return uniform(random); });
      // Normal equations are symmetric and badly scaled (km against rev/day): cover both shapes.
      if (trial % 2 == 1) {
        const Eigen::VectorXd scale = Eigen::VectorXd::NullaryExpr(size, [&] { return std::pow(10.0, 4 * uniform(random)); });
        n = scale.asDiagonal() * (n * n.transpose()) * scale.asDiagonal();
      }
      const Eigen::VectorXd b = Eigen::VectorXd::NullaryExpr(size, [&] { return uniform(random); });
      const auto x = lu_solve_partial_pivoting(n, b);
      ASSERT_TRUE(x.has_value());
      const Eigen::VectorXd want = n.partialPivLu().solve(b);
      const double condition = n.norm() * n.inverse().norm();
      EXPECT_LE((*x - want).norm(), 1e-14 * condition * want.norm()) << size << " " << trial;
    }
  }
}

TEST(LuSolve, PivotsOnTheLargestEntry) {
  // Without the row exchange the zero pivot would make this look singular.
  Eigen::MatrixXd n(3, 3);
  n << 0, 2, 1, 1, 1, 1, 4, 0, 3;
  const Eigen::VectorXd want = Eigen::Vector3d(1, -2, 3);
  const auto x = lu_solve_partial_pivoting(n, n * want);
  ASSERT_TRUE(x.has_value());
  EXPECT_LE((*x - want).norm(), 1e-15);
}

TEST(LuSolve, RefusesSingularSystems) {
  Eigen::MatrixXd zero = Eigen::MatrixXd::Zero(6, 6);
  Eigen::MatrixXd dependent(2, 2);
  dependent << 1, 2, 2, 4;
  // A parameter no measurement sees: N = H^T H with a zero column in H.
  Eigen::MatrixXd h = Eigen::MatrixXd::Random(10, 7);
  h.col(3).setZero();
  const Eigen::MatrixXd blind = h.transpose() * h;
  for (const Eigen::MatrixXd& n : {zero, dependent, blind}) {
    EXPECT_FALSE(lu_solve_partial_pivoting(n, Eigen::VectorXd::Ones(n.rows())).has_value()) << n;
  }
}

}  // namespace
