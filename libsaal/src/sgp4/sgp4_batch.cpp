#include "sgp4/sgp4_batch.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace saal::sgp4 {
namespace {

TimeState time_state(const State& s) {
  TimeState out;
  out.error = s.error;
  for (int k = 0; k < 3; ++k) {
    out.position[k] = s.position[k];
    out.velocity[k] = s.velocity[k];
  }
  return out;
}

bool resonant(const Record& record) {
  return record.deep_space && record.deep_terms->secular.resonance != Resonance::None;
}

// Times on each side of epoch, each side taken outwards from epoch, so one walk serves them all.
std::vector<std::size_t> outward_order(const double* tsince, std::size_t n) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const bool a_ahead = tsince[a] >= 0.0;
    const bool b_ahead = tsince[b] >= 0.0;
    if (a_ahead != b_ahead) return a_ahead;
    return a_ahead ? tsince[a] < tsince[b] : tsince[a] > tsince[b];
  });
  return order;
}

}  // namespace

void propagate_times_scalar(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = time_state(propagate(record, tsince[i], nullptr));
}

void propagate_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept {
  // One time fills one lane of a vector pass; the scalar kernel does that work alone, and gives
  // the one-time call's own bits.
  if (n == 1) {
    propagate_times_scalar(record, tsince, n, out);
    return;
  }
  if (!record.deep_space) {
    propagate_near_earth_times(record, tsince, n, out);
    return;
  }
  try {
    std::vector<std::size_t> order;
    if (resonant(record)) {
      order = outward_order(tsince, n);
    } else {
      order.resize(n);
      std::iota(order.begin(), order.end(), std::size_t{0});
    }
    propagate_deep_space_times(record, tsince, order.data(), n, out);
  } catch (...) {
    // Without memory for the order, each time walks from epoch: slower, the same results.
    propagate_times_scalar(record, tsince, n, out);
  }
}

void propagate_sets(const Record* const* records, const double* tsince, std::size_t n, TimeState* out) noexcept {
  try {
    // Sets that share a branch share the lanes; within each group the given order holds, so the
    // chunks are the same in every call with the same sets.
    std::vector<std::size_t> full_drag, simplified_drag, deep, scalar;
    for (std::size_t i = 0; i < n; ++i) {
      const Record& r = *records[i];
      if (r.deep_space) deep.push_back(i);
      else if (!(r.no > 0.0)) scalar.push_back(i);
      else (r.simplified_drag ? simplified_drag : full_drag).push_back(i);
    }
    propagate_near_earth_sets(records, tsince, full_drag.data(), full_drag.size(), out);
    propagate_near_earth_sets(records, tsince, simplified_drag.data(), simplified_drag.size(), out);
    propagate_deep_space_sets(records, tsince, deep.data(), deep.size(), out);
    for (std::size_t i : scalar) propagate_times_scalar(*records[i], &tsince[i], 1, &out[i]);
  } catch (...) {
    // Without memory for the groups, each set alone: slower, the same results.
    for (std::size_t i = 0; i < n; ++i) propagate_times_scalar(*records[i], &tsince[i], 1, &out[i]);
  }
}

}  // namespace saal::sgp4
