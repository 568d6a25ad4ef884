// The close approaches found in a span under a distance threshold, with the span and threshold as
// the caller gave them.
#pragma once

#include <vector>

#include "src/events/close_approach.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct CloseApproachReport {
  std::vector<CloseApproach> close_approaches;
  Epoch start;
  Epoch end;
  double distance_threshold = 0.0;  // km
};

inline CloseApproachReport close_approach_report_new(const Epoch& start, const Epoch& end, double distance_threshold) {
  return CloseApproachReport{{}, start, end, distance_threshold};
}

}  // namespace vorantis
