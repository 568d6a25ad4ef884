// States of one propagator along a run of sample times, propagated a block of times per libsaal
// call: the set is looked up once per block and the times share the vector kernel, while the
// memory held stays that of one block however long the run. Each state is the one state_at gives
// at the same day count (to 1e-9 km).
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "src/elements/cartesian_state.hpp"
#include "src/propagation/inertial_propagator.hpp"
#include "src/propagation/inertial_propagator_states.hpp"

namespace vorantis {

inline constexpr std::size_t kSampledStatesPerBlock = 8192;

// Sample times go in one by one with add(t), in the order their states are wanted; take(t, state)
// receives the states in that order, a block at a time, and the rest at finish(). Both return
// false from the first time SGP4 cannot propagate (the states before it have been taken); the
// run is then over.
template <class Take>
class SampledStates {
 public:
  SampledStates(const InertialPropagator& propagator, Take take) : propagator_(propagator), take_(std::move(take)) {
    times_.reserve(kSampledStatesPerBlock);
  }

  bool add(double ds50_utc) {
    times_.push_back(ds50_utc);
    return times_.size() < kSampledStatesPerBlock || flush();
  }

  bool finish() { return flush(); }

 private:
  bool flush() {
    const std::vector<std::optional<CartesianState>> states = inertial_propagator_states_at(propagator_, times_);
    for (std::size_t k = 0; k < times_.size(); ++k) {
      if (!states[k]) return false;
      take_(times_[k], *states[k]);
    }
    times_.clear();
    return true;
  }

  const InertialPropagator& propagator_;
  Take take_;
  std::vector<double> times_;
};

}  // namespace vorantis
