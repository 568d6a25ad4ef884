// States of one propagator along a run of sample times, propagated a block of times per libsaal
// call: the set is looked up once per block and the times share the vector kernel, while the
// memory held stays that of one block however long the run. The block buffers belong to the
// thread and serve its runs one after another, so a run touches no freshly allocated pages. Each
// state is the one state_at gives at the same day count (to 1e-9 km).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/elements/cartesian_state.hpp"
#include "src/propagation/inertial_propagator.hpp"
#include "src/propagation/inertial_propagator_states.hpp"

namespace vorantis {

inline constexpr std::size_t kSampledStatesPerBlock = 8192;

// One block's times and results.
struct SampledBlock {
  std::vector<double> times;
  std::vector<double> pos_vel;  // six per time
  std::vector<int32_t> errors;
  bool in_use = false;
};

// Sample times go in one by one with add(t), in the order their states are wanted; take receives
// the states in that order, a block at a time, and the rest at finish(): either one state at a
// time, take(t, state), or a block at a time, take(times, pos_vel) with six doubles per time
// (TEME km, km/s). Both return false from the first time SGP4 cannot propagate (the states
// before it have been taken); the run is then over.
template <class Take>
class SampledStates {
 public:
  SampledStates(const InertialPropagator& propagator, Take take)
      : propagator_(propagator), take_(std::move(take)), block_(claim_block()) {
    block_.times.clear();
    block_.times.reserve(kSampledStatesPerBlock);
  }
  ~SampledStates() { block_.in_use = false; }
  SampledStates(const SampledStates&) = delete;
  SampledStates& operator=(const SampledStates&) = delete;

  bool add(double ds50_utc) {
    block_.times.push_back(ds50_utc);
    return block_.times.size() < kSampledStatesPerBlock || flush();
  }

  bool finish() { return flush(); }

 private:
  // The thread's block, or one of this run's own while another run on the thread holds it.
  SampledBlock& claim_block() {
    static thread_local SampledBlock thread_block;
    SampledBlock& block = thread_block.in_use ? own_block_ : thread_block;
    block.in_use = true;
    return block;
  }

  bool flush() {
    std::vector<double>& times = block_.times;
    const std::size_t n = times.size();
    if (block_.pos_vel.size() < 6 * n) block_.pos_vel.resize(6 * kSampledStatesPerBlock);
    if (block_.errors.size() < n) block_.errors.resize(kSampledStatesPerBlock);
    inertial_propagator_states_into(propagator_, times, block_.pos_vel, block_.errors);
    std::size_t good = 0;
    while (good < n && block_.errors[good] == 0) ++good;
    const double* pv = block_.pos_vel.data();
    if constexpr (std::is_invocable_v<Take&, double, const CartesianState&>) {
      for (std::size_t k = 0; k < good; ++k) {
        const double* s = pv + 6 * k;
        take_(times[k], CartesianState{CartesianVector{s[0], s[1], s[2]}, CartesianVector{s[3], s[4], s[5]},
                                       Epoch{times[k], TimeSystem::UTC}, ReferenceFrame::TEME});
      }
    } else {
      if (good > 0) take_(std::span<const double>(times.data(), good), std::span<const double>(pv, 6 * good));
    }
    times.clear();
    return good == n;
  }

  const InertialPropagator& propagator_;
  Take take_;
  SampledBlock own_block_;
  SampledBlock& block_;
};

}  // namespace vorantis
