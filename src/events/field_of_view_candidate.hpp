// A satellite found inside a sensor's field of view, with its direction from the site.
#pragma once

#include <string>

#include "src/elements/topocentric_elements.hpp"

namespace vorantis {

struct FieldOfViewCandidate {
  TopocentricElements direction;
  std::string satellite_id;
};

}  // namespace vorantis
