// Corrected copies of a satellite and its partials, the two things each estimator iteration needs of
// its current estimate. The given satellite and propagator are never changed.
#pragma once

#include <span>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/tle_corrections.hpp"

namespace vorantis {

// A new propagator on the corrected set, registered under new keys.
vb::Result<InertialPropagator> inertial_propagator_with_elements(const InertialPropagator& propagator,
                                                                 std::span<const double> corrections,
                                                                 bool estimate_drag, bool estimate_srp);

// A copy of the satellite on the corrected set, its Keplerian state and force properties those of
// the new set.
vb::Result<Satellite> satellite_apply_correction(const Satellite& satellite, std::span<const double> corrections,
                                                 bool estimate_drag, bool estimate_srp);

// Partials of `predict` (tle_jacobian) for the satellite's set.
vb::Result<PartialsMatrix> satellite_get_jacobian(const Satellite& satellite, const PredictionFunction& predict,
                                                  bool estimate_drag, bool estimate_srp,
                                                  const std::vector<bool>& wrapped_rows = {});

// Partials of the satellite's set with its own predictions given and the perturbed sets predicted
// together (tle_jacobian_of_sets).
vb::Result<PartialsMatrix> satellite_get_jacobian_of_sets(const Satellite& satellite, const std::vector<double>& nominal,
                                                          const SetsPrediction& predict_sets, bool estimate_drag,
                                                          bool estimate_srp, const std::vector<bool>& wrapped_rows = {});

}  // namespace vorantis
