// Propagation of one record to many times at once: the resonance walk is carried from one time to
// the next, and the rest goes through a vector kernel across times. Every result is the
// one the scalar propagation gives for that time (to the last few ulps of the vector trigonometry).
#pragma once

#include <cstddef>

#include "sgp4/deep_space.hpp"
#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4 {

// propagate(record, tsince) resuming the resonance walk left in `carried` (see deep_space::secular).
State propagate(const Record& record, double tsince, deep_space::ResonanceIntegrator* carried) noexcept;

// The mean elements at tsince after the secular, drag and deep-space updates (the resonance walk
// resumed from `carried` when given), before the mean motion becomes a semi-major axis.
struct SecularElements {
  int error = kOk;
  double em = 0, inclm = 0, argpm = 0, nodem = 0, mm = 0, nm = 0;
  double tempa = 0, tempe = 0, templ = 0;
};
SecularElements secular_elements(const Record& record, double tsince, deep_space::ResonanceIntegrator* carried) noexcept;

// Position and velocity (km, km/s, TEME) at one time, or the SGP4 error code there.
struct TimeState {
  int error = kOk;
  double position[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};
};

// The states of `record` at the n finite times `tsince` (minutes since epoch), in any order.
void propagate_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The same through the scalar kernel only, each time walking from epoch; the reference the vector
// kernel is held to.
void propagate_times_scalar(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The vector kernel for near-Earth records, on the widest instruction set the processor has.
// Lanes it cannot settle (errors, arguments beyond the vector sine's range) are redone by the
// scalar kernel, so error codes are always the scalar ones.
void propagate_near_earth_times(const Record& record, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The vector kernel for deep-space records, taking the times in the order given by `order` (a
// permutation of 0..n-1; outwards from epoch on each side lets resonant sets walk once).
void propagate_deep_space_times(const Record& record, const double* tsince, const std::size_t* order, std::size_t n,
                                TimeState* out) noexcept;

// The state of records[i] at tsince[i] (minutes since its own epoch, finite) for each i < n: the
// same vector kernel with the lanes over sets. Each result equals the one-time propagation to the
// last few ulps of the vector trigonometry, with its error codes; it depends on the other sets
// only through the chunk it shares lanes with, so equal calls give equal bits.
void propagate_sets(const Record* const* records, const double* tsince, std::size_t n, TimeState* out) noexcept;

// The vector passes behind propagate_sets, over the sets order[0..n): near-Earth ones with a
// positive mean motion all on one drag branch, or deep-space ones.
void propagate_near_earth_sets(const Record* const* records, const double* tsince, const std::size_t* order,
                               std::size_t n, TimeState* out) noexcept;
void propagate_deep_space_sets(const Record* const* records, const double* tsince, const std::size_t* order,
                               std::size_t n, TimeState* out) noexcept;

}  // namespace saal::sgp4
