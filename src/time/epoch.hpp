// An instant: a day count since 1950 and the time system the count is meant in.
#pragma once

#include "src/enums/time_system.hpp"

namespace vorantis {

struct Epoch {
  double days_since_1950 = 0.0;
  TimeSystem time_system = TimeSystem::UTC;
};

}  // namespace vorantis
