// The check every sampling loop (ephemerides, plot data, horizon scans) passes before it runs, so
// that no input from Python can make it spin forever or fill memory: a loop from a start day count
// to an end day count in fixed steps must advance at every sample and stop after a bounded number
// of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/foundation/outcome.hpp"

namespace vorantis {

inline constexpr std::size_t kMaxSamplingPoints = 10'000'000;

// How many samples a loop t = start, start + step, ... while t <= end (within 1e-10 day) takes, at
// most: 0 or 1 when the end lies before the start. A ValueError when the start or end is not
// finite, when the step is not a finite number above 0, when adding it leaves the day count
// unchanged somewhere in the span, or when the count exceeds kMaxSamplingPoints.
vb::Result<std::size_t> sampling_point_count(double start_ds50, double end_ds50, double step_days);

// The points of one call that samples `members` objects `points_per_member` times each. The cap of
// kMaxSamplingPoints holds for the call as a whole, not per member: what fills memory is the sum,
// so a plot of many members is refused before any work instead of failing part way through. A
// ValueError naming the total and the cap when it is above.
vb::Result<std::size_t> sampling_total_point_count(std::size_t points_per_member, std::size_t members);

}  // namespace vorantis
