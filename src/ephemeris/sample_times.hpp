// The times at which a sampled ephemeris takes its points after the first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// Calls visit(t) for t = t0 + step, t0 + 2 step, ... while t lies before `end` or within 1e-10 day
// of it; stops early, returning false, when visit does. Each time is formed from the start, not by
// adding steps up: a sum drifts by a rounding per point, enough over a day of short steps to lose
// the point at the end. The step must have passed sampling_point_count; a step that stops
// advancing the day count anyway is an internal abort, never an endless loop.
template <class Visit>
bool for_each_sample_after_start(double t0, double end, double step, Visit&& visit) {
  double previous = t0;
  for (double i = 1.0;; i += 1.0) {
    const double t = t0 + i * step;
    if (!(std::abs(t - end) < 1e-10 || end > t)) return true;
    if (!(t > previous)) vb::abort("The sampling step stopped advancing the day count");
    previous = t;
    if (!visit(t)) return false;
  }
}

// The index i of the last time t0 + i step that for_each_sample_after_start visits, or 0 where it
// visits none, settled on the loop's own test (the step has passed sampling_point_count).
inline std::size_t last_sample_index(double t0, double end, double step) {
  const auto inside = [&](std::size_t i) {
    const double t = t0 + static_cast<double>(i) * step;
    return std::abs(t - end) < 1e-10 || end > t;
  };
  std::size_t i = static_cast<std::size_t>(std::max(0.0, std::floor((end - t0) / step)));
  while (i > 0 && !inside(i)) --i;
  while (inside(i + 1)) ++i;
  return i;
}

}  // namespace vorantis
