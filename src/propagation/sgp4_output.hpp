// SGP4's full answer at one epoch: the state, mean and osculating elements and the place below.
#pragma once

#include "src/elements/cartesian_state.hpp"
#include "src/elements/geodetic_position.hpp"
#include "src/elements/keplerian_elements.hpp"

namespace vorantis {

struct SGP4Output {
  CartesianState cartesian_state;
  KeplerianElements mean_elements;
  KeplerianElements osculating_elements;
  GeodeticPosition geodetic_position;
};

}  // namespace vorantis
