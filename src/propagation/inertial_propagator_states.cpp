/*
 * Propagates SGP4 sets at many UTC day counts in batched libsaal calls and turns the packed output
 * into optional TEME states. Propagators are reduced to their libsaal keys by key_of.
 * sgp4_sets_states_at then makes one call for many sets at a single time, or else loops over
 * slices of at most kTimesPerCall times with a stop point before each slice. check_propagated
 * follows every call: failures at single times stay as error codes and become absent states, while
 * a refused call aborts.
 */
#include "src/propagation/inertial_propagator_states.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "src/foundation/cancellation.hpp"
#include "saal/Sgp4Prop.h"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {
namespace {

// libsaal counts in 32 bits; longer runs of times go in slices, small enough that a long run
// reaches a stop point every few milliseconds.
constexpr std::size_t kTimesPerCall = 1u << 16;

// Failed times are absent, as state_at leaves them; a refused call is a fault of ours.
void check_propagated(int32_t status, std::span<const int32_t> errors) {
  if (status == 0) return;
  std::string text = saal_last_error_text();
  // Example: status nonzero with errors {0, 3, 0} does not abort and time 1 comes back absent;
  // status nonzero with every code 0 aborts with libsaal's text.
  if (std::all_of(errors.begin(), errors.end(), [](int32_t e) { return e == 0; })) vb::abort(text);
}

int64_t key_of(const InertialPropagator& propagator) {
  if (!propagator.tle()) vb::abort(kOsculatingNotImplemented);
  return propagator.tle()->key;
}

}  // namespace

void inertial_propagator_states_into(const InertialPropagator& propagator, std::span<const double> ds50_utc,
                                     std::span<double> pos_vel, std::span<int32_t> errors) {
  const int64_t key = key_of(propagator);
  // One call takes at most kTimesPerCall times, so the int32_t cast below cannot overflow; pos_vel
  // needs six doubles per time.
  vb::expect(ds50_utc.size() <= kTimesPerCall && pos_vel.size() >= 6 * ds50_utc.size() &&
                 errors.size() >= ds50_utc.size(),
             "buffers too small for the times");
  const auto n = static_cast<int32_t>(ds50_utc.size());
  // Zeroed first, so the all-zero test in check_propagated sees only codes this call set.
  std::fill_n(errors.begin(), ds50_utc.size(), 0);
  check_propagated(Sgp4PropDs50UtcPosVelBatch(&key, 1, ds50_utc.data(), n, pos_vel.data(), errors.data()),
                   errors.first(ds50_utc.size()));
}

std::vector<std::optional<CartesianState>> inertial_propagators_states_at(
    std::span<const InertialPropagator* const> propagators, std::span<const double> ds50_utc) {
  std::vector<int64_t> keys;
  keys.reserve(propagators.size());
  for (const InertialPropagator* propagator : propagators) keys.push_back(key_of(*propagator));
  return sgp4_sets_states_at(keys, ds50_utc);
}

std::vector<std::optional<CartesianState>> sgp4_sets_states_at(std::span<const int64_t> keys,
                                                               std::span<const double> ds50_utc) {
  // libsaal takes the number of keys as an int32_t.
  vb::expect(keys.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()),
             "too many propagators for one call");
  const std::size_t n = ds50_utc.size();
  // Propagator-major: key k at time i lands at k * n + i. With no times the result is empty.
  std::vector<std::optional<CartesianState>> states(keys.size() * n);
  std::vector<double> pos_vel;
  std::vector<int32_t> errors;
  // errors is captured by reference, so the check sees the buffer as sized for the current call.
  const auto propagated = [&](int32_t status) { check_propagated(status, errors); };
  const auto state = [&](std::size_t row, double ds50) -> std::optional<CartesianState> {
    // row indexes both the error code and its six-double group in pos_vel.
    if (errors[row] != 0) return std::nullopt;
    const double* s = pos_vel.data() + 6 * row;
    return CartesianState{CartesianVector{s[0], s[1], s[2]}, CartesianVector{s[3], s[4], s[5]},
                          Epoch{ds50, TimeSystem::UTC}, ReferenceFrame::TEME};
  };
  // One time with one key takes the slice loop below instead.
  if (n == 1 && keys.size() > 1) {
    // Many sets at one time: the sets share the vector kernel's lanes.
    const std::vector<double> times(keys.size(), ds50_utc[0]);
    pos_vel.resize(keys.size() * 6);
    errors.assign(keys.size(), 0);
    propagated(Sgp4PropDs50UtcPosVelSets(keys.data(), static_cast<int32_t>(keys.size()), times.data(), pos_vel.data(),
                                         errors.data()));
    // With n == 1, the output index k * n + 0 is just k.
    for (std::size_t k = 0; k < keys.size(); ++k) states[k] = state(k, ds50_utc[0]);
    return states;
  }
  for (std::size_t first = 0; first < n; first += kTimesPerCall) {
    vb::cancellation::stop_point();
    // Example: n = 150000 gives slices of 65536, 65536 and 18928 times.
    const std::size_t count = std::min(kTimesPerCall, n - first);
    pos_vel.resize(keys.size() * count * 6);
    errors.assign(keys.size() * count, 0);
    propagated(Sgp4PropDs50UtcPosVelBatch(keys.data(), static_cast<int32_t>(keys.size()), ds50_utc.data() + first,
                                          static_cast<int32_t>(count), pos_vel.data(), errors.data()));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // Within a slice the output row is k * count + i, but the result spans all n times. Example:
      // key 1, first 65536, i 2 reads row count + 2 into index n + 65538.
      for (std::size_t i = 0; i < count; ++i) states[k * n + first + i] = state(k * count + i, ds50_utc[first + i]);
    }
  }
  return states;
}

std::vector<std::optional<CartesianState>> inertial_propagator_states_at(const InertialPropagator& propagator,
                                                                         std::span<const double> ds50_utc) {
  // A single propagator goes through the many-propagator path as a one-key batch.
  const InertialPropagator* one[1] = {&propagator};
  return inertial_propagators_states_at(one, ds50_utc);
}

}  // namespace vorantis
