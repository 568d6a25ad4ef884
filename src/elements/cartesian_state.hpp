// Position and velocity at an epoch in one reference frame.
#pragma once

#include "src/elements/cartesian_vector.hpp"
#include "src/enums/reference_frame.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct CartesianState {
  CartesianVector position;
  CartesianVector velocity;
  Epoch epoch;
  ReferenceFrame frame = ReferenceFrame::TEME;
};

}  // namespace vorantis
