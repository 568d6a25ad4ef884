// The estimator's measurement model: which quantities of an observation are measured, their values
// and weights, and what a satellite predicts for the same quantities.
//
// An observation always measures right ascension and declination; range, range rate and the two
// angle rates only when it holds the value and its sensor holds the matching noise. Values,
// weights and predictions of one observation list its measured kinds in one fixed order, so that
// element i of each refers to the same measurement.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/angle_wrap.hpp"
#include "src/elements/cartesian_state.hpp"
#include "src/elements/topocentric_elements.hpp"
#include "src/estimation/observation.hpp"

namespace vorantis {

enum class MeasurementKind { RightAscension, Declination, Range, RangeRate, RightAscensionRate, DeclinationRate };

// The measured kinds of the observation, in the model's order.
std::vector<MeasurementKind> observation_measurement_kinds(const Observation& observation);

struct MeasuredValues {
  std::vector<double> values;
  std::vector<double> weights;  // 1 / sigma^2 of the sensor's noise for each kind
};
MeasuredValues observation_values_and_weights(const Observation& observation);

// The satellite's predictions for the observation's measured kinds. A satellite without a
// propagator, or one that cannot be propagated to the observation, gives the error text
// "Error propagating satellite <id> to <observation time>".
vb::Result<std::vector<double>> observation_predicted_values(const Observation& observation,
                                                             const Satellite& satellite);

// The UTC day counts of the observations' instants, in their order: where they are predicted (NaN for
// an epoch that cannot be converted, where SGP4 has no state).
std::vector<double> observation_day_counts(std::span<const Observation> observations);

// The predictions of every observation stacked in observation order, from one set's states at the
// observations' day counts (one per observation, absent where SGP4 could not propagate) and each
// observation's measured kinds: the values observation_predicted_values gives for the same states,
// and its error text (naming `satellite_id`) for the first observation without a state.
vb::Result<std::vector<double>> stacked_predicted_values(std::span<const Observation> observations,
                                                         std::span<const std::vector<MeasurementKind>> kinds,
                                                         std::span<const std::optional<CartesianState>> states,
                                                         const std::string& satellite_id);

// The view of a TEME state from a TEME observer position (km), every optional value present. The
// state's epoch is not read: the view depends on the two positions and the velocity only.
TopocentricElements predict_topocentric_observation(const std::array<double, 3>& observer_position,
                                                    const CartesianState& state);

// Right-ascension differences are taken the short way round the circle (wrapped_degrees).
inline bool is_wrapped_kind(MeasurementKind kind) { return kind == MeasurementKind::RightAscension; }

}  // namespace vorantis
