// The passes found over a span, with the span and thresholds they were searched with.
#pragma once

#include <vector>

#include "src/events/horizon_access.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct HorizonAccessReport {
  std::vector<HorizonAccess> accesses;
  Epoch start;
  Epoch end;
  double elevation_threshold = 0.0;  // degrees
  double duration_threshold = 0.0;   // days
};

}  // namespace vorantis
