// The window polynomials this thread evaluated last. A search refining a minimum reads the same two
// ephemeris windows several times in a row; keeping their coefficients leaves only the evaluation
// to do. Points are only ever inserted (never replaced or removed) and keys are never reused, so a
// key with its point count names one table content exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exteph/ext_eph_entry.hpp"
#include "exteph/state_interpolation.hpp"

namespace saal::exteph {

// The polynomial of the m-point window starting at `first` of entry `e` stored under `key`,
// computed on a miss. The reference stays valid until this thread's next call.
const WindowPolynomial& cached_window(int64_t key, const ExtEphEntry& e, std::size_t first, std::size_t m,
                                      bool use_velocity) noexcept;

}  // namespace saal::exteph
