// A signed duration in days; any value, infinities and NaN included.
#pragma once

namespace vorantis {

struct TimeSpan {
  double days = 0.0;
};

}  // namespace vorantis
