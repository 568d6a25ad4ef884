// States of one propagator along a run of sample times, propagated a block of times per libsaal
// call: the set is looked up once per block and the times share the vector kernel, while the
// memory held stays that of one block however long the run. Each state is the one state_at gives
// at the same day count (to 1e-9 km).
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "src/elements/cartesian_state.hpp"
#include "src/propagation/inertial_propagator.hpp"
#include "src/propagation/inertial_propagator_states.hpp"

namespace vorantis {

inline constexpr std::size_t kSampledStatesPerBlock = 8192;

// Calls take(t, state) for each UTC day count t that next_time() yields, in order, until
// next_time() gives nothing. Stops at the first time SGP4 cannot propagate and returns false
// (the states before it have been taken); true when every time was.
template <class NextTime, class Take>
bool for_each_sampled_state(const InertialPropagator& propagator, NextTime&& next_time, Take&& take) {
  std::vector<double> times;
  times.reserve(kSampledStatesPerBlock);
  const auto flush = [&] {
    const std::vector<std::optional<CartesianState>> states = inertial_propagator_states_at(propagator, times);
    for (std::size_t k = 0; k < times.size(); ++k) {
      if (!states[k]) return false;
      take(times[k], *states[k]);
    }
    times.clear();
    return true;
  };
  while (const std::optional<double> t = next_time()) {
    times.push_back(*t);
    if (times.size() == kSampledStatesPerBlock && !flush()) return false;
  }
  return flush();
}

}  // namespace vorantis
