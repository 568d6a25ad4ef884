// One satellite's position and velocity relative to another's, at an epoch.
#pragma once

#include <string>

#include "src/elements/cartesian_vector.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct RelativeState {
  Epoch epoch;
  CartesianVector position;  // km
  CartesianVector velocity;  // km/s
  std::string origin_satellite_id;
  std::string secondary_satellite_id;
};

}  // namespace vorantis
