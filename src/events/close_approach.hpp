// One close approach of two objects: the pair's ids, the time of closest approach (always UTC)
// and the distance then.
#pragma once

#include <string>

#include "src/time/epoch.hpp"

namespace vorantis {

struct CloseApproach {
  std::string primary_id;    // the object whose ephemeris the search ran from
  std::string secondary_id;
  Epoch epoch;
  double distance = 0.0;     // km
};

}  // namespace vorantis
