#include "src/elements/sampling_guard.hpp"

#include <cmath>
#include <string>

#include "src/elements/number_text.hpp"

namespace vorantis {
vb::Result<std::size_t> sampling_point_count(double start_ds50, double end_ds50, double step_days) {
  if (!std::isfinite(start_ds50) || !std::isfinite(end_ds50))
    return vb::value_error("the start and end of a sampled span must be finite day counts (got " +
                           shortest_number_text(start_ds50) + " and " + shortest_number_text(end_ds50) + ")");
  if (!std::isfinite(step_days) || !(step_days > 0.0))
    return vb::value_error("the sampling step must be a finite number of days above 0 (got " +
                           shortest_number_text(step_days) + ")");
  // The spacing of doubles grows with their magnitude, so the widest spacing in the span is at
  // one of its ends: a step that moves both ends moves every sample between them.
  if (start_ds50 + step_days == start_ds50 || end_ds50 + step_days == end_ds50)
    return vb::value_error("a sampling step of " + shortest_number_text(step_days) +
                           " days is too small to advance the day count");
  const double span = end_ds50 - start_ds50;
  if (span < 0.0) return std::size_t{std::abs(span) < 1e-10 ? 1u : 0u};
  const double count = std::floor((span + 1e-10) / step_days) + 1.0;
  if (!(count <= static_cast<double>(kMaxSamplingPoints)))
    return vb::value_error("sampling from day " + shortest_number_text(start_ds50) + " to day " +
                           shortest_number_text(end_ds50) + " every " + shortest_number_text(step_days) +
                           " days takes more than " + std::to_string(kMaxSamplingPoints) + " points");
  return static_cast<std::size_t>(count);
}

vb::Result<std::size_t> sampling_total_point_count(std::size_t points_per_member, std::size_t members) {
  // Compared before multiplying: the product of two large counts would wrap.
  if (members == 0 || points_per_member <= kMaxSamplingPoints / members) return points_per_member * members;
  const double total = static_cast<double>(points_per_member) * static_cast<double>(members);
  return vb::value_error("sampling " + std::to_string(members) + " members " + std::to_string(points_per_member) +
                         " times each takes " + shortest_number_text(total) + " points, more than the " +
                         std::to_string(kMaxSamplingPoints) + " one call may hold");
}

}  // namespace vorantis
