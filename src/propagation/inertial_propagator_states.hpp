// Many states of propagators in one libsaal call: each set is looked up once, its times share
// one resonance walk and the vector kernel. Every state equals InertialPropagator::state_at at
// the same epoch (to 1e-9 km); the order and number of the other times do not change it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/elements/cartesian_state.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

// TEME states at the UTC day counts, in their order; absent where SGP4 cannot propagate.
// A propagator without a set (osculating) aborts, as state_at does.
std::vector<std::optional<CartesianState>> inertial_propagator_states_at(const InertialPropagator& propagator,
                                                                         std::span<const double> ds50_utc);

// The same for several propagators at the same day counts, propagator-major: the state of
// propagators[k] at ds50_utc[i] is element k * ds50_utc.size() + i.
std::vector<std::optional<CartesianState>> inertial_propagators_states_at(
    std::span<const InertialPropagator* const> propagators, std::span<const double> ds50_utc);

// The same for the SGP4 sets registered under the libsaal keys, for callers that keep the keys
// of many propagators at hand.
std::vector<std::optional<CartesianState>> sgp4_sets_states_at(std::span<const int64_t> keys,
                                                               std::span<const double> ds50_utc);

// The states of one propagator at the UTC day counts into the caller's buffers, which it keeps
// from call to call: six doubles per time (TEME position km, velocity km/s) in pos_vel and an
// error code per time in errors, 0 where SGP4 propagated. At most 2^31 - 1 times.
void inertial_propagator_states_into(const InertialPropagator& propagator, std::span<const double> ds50_utc,
                                     std::span<double> pos_vel, std::span<int32_t> errors);

}  // namespace vorantis
