// What the batch least-squares estimator does with a TLE: read its mean equinoctial elements,
// build a corrected set from a correction vector, and take finite-difference partials of a
// prediction with respect to the solve-for parameters.
//
// Solve-for order, of the correction vector and of the partials' columns alike: the six mean
// equinoctial elements (a_f, a_g, chi, psi, mean longitude, mean motion), then the drag
// coefficient when drag is solved for, then the SRP coefficient when SRP is solved for.
#pragma once

#include <Eigen/Dense>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/elements/tle.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

struct Satellite;

using MeanEquinoctial = std::array<double, 6>;
using PartialsMatrix = Eigen::MatrixXd;
// The values a satellite predicts for one measurement (an observation's used kinds, in order),
// or why it cannot predict them.
using PredictionFunction = std::function<vb::Result<std::vector<double>>(const Satellite&)>;
// The predictions of several sets at once, in the order given, or the first set's error in that order.
using SetsPrediction =
    std::function<vb::Result<std::vector<std::vector<double>>>(std::span<const InertialPropagator* const>)>;

// Finite-difference steps of the element columns; mean longitude (degrees) needs a finer step than
// the dimensionless elements and the mean motion (rev/day).
inline constexpr std::array<double, 6> kElementSteps{1e-6, 1e-6, 1e-6, 1e-6, 1e-8, 1e-6};
inline constexpr double kDragCoefficientStep = 1e-4;
inline constexpr double kSrpCoefficientStep = 1e-4;

inline constexpr const char* kMatrixIndexOutOfBounds = "Matrix index out of bounds.";

inline int solve_for_count(bool solve_drag, bool solve_srp) { return 6 + int{solve_drag} + int{solve_srp}; }

// The mean equinoctial elements of a registered set at a UTC day count: XpGetNativeElts for type-4
// sets, SGP4's mean elements otherwise. A set not yet registered with SGP4 is registered for the
// one call and removed again. A set SGP4 cannot propagate there is a RuntimeError with libsaal's
// text.
vb::Result<MeanEquinoctial> tle_mean_equinoctial(KeplerianType type, int64_t key, double ds50_utc);

// A new registered set: the mean equinoctial elements at the set's epoch plus the correction, and
// the drag/SRP coefficients plus theirs. A vector shorter than the solve-for count is an internal
// abort; libsaal refusing the new set comes back as its error text.
vb::Result<TLE> tle_apply_correction(const TLE& tle, std::span<const double> delta, bool solve_drag,
                                     bool solve_srp);

// Forward-difference partials of `predict` with respect to the solve-for parameters, one row per
// predicted value. Rows marked in `wrapped_rows` hold angles in degrees whose differences are
// taken the short way round (a right ascension near 0/360 would otherwise jump by 360). The set
// itself is predicted first, then one perturbed set per column in column order. A prediction's
// error is returned as it is.
vb::Result<PartialsMatrix> tle_jacobian(const TLE& tle, const PredictionFunction& predict, bool solve_drag,
                                        bool solve_srp, const std::vector<bool>& wrapped_rows = {});

// What one column of the partials perturbs: the elements and force properties of its set, and the step.
struct PerturbedColumn {
  KeplerianElements elements;
  ForceProperties force_properties;
  double step = 0.0;
};
// The columns in solve-for order: each mean equinoctial element of the set stepped in turn, then the
// drag and SRP coefficients of the set's own elements.
// A set SGP4 cannot propagate at its own epoch is tle_mean_equinoctial's RuntimeError.
vb::Result<std::vector<PerturbedColumn>> tle_perturbed_columns(const TLE& tle, bool solve_drag, bool solve_srp);

// The same partials as tle_jacobian, with the set's own predictions `nominal` given and every
// perturbed set predicted in one call of `predict_sets` (in column order), so that a caller can
// propagate them together. The perturbed sets are registered for that call only.
vb::Result<PartialsMatrix> tle_jacobian_of_sets(const TLE& tle, const std::vector<double>& nominal,
                                                const SetsPrediction& predict_sets, bool solve_drag, bool solve_srp,
                                                const std::vector<bool>& wrapped_rows = {});

}  // namespace vorantis
