// Propagation of one record to many times at once: the resonance walk is carried from one time to
// the next, and near-Earth records go through a vector kernel across times. Every result is the
// one the scalar propagation gives for that time (to the last few ulps of the vector trigonometry).
#pragma once

#include <cstddef>

#include "sgp4/deep_space.hpp"
#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4 {

// propagate(record, tsince) resuming the resonance walk left in `carried` (see deep_space::secular).
State propagate(const Record& record, double tsince, deep_space::ResonanceIntegrator* carried) noexcept;

// Position and velocity (km, km/s, TEME) at one time, or the SGP4 error code there.
struct TimeState {
  int error = kOk;
  double position[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};
};

// The states of `record` at the n finite times `tsince` (minutes since epoch), in any order.
void propagate_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The same for a near-Earth record through the scalar kernel only; the reference the vector
// kernel is held to.
void propagate_times_scalar(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The vector kernel for near-Earth records, on the widest instruction set the processor has.
// Lanes it cannot settle (errors, arguments beyond the vector sine's range) are redone by the
// scalar kernel, so error codes are always the scalar ones.
void propagate_near_earth_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// Name of the instruction set the vector kernel runs on here (for benchmarks and reports).
const char* vector_target_name() noexcept;

}  // namespace saal::sgp4
