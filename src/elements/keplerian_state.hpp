// A Keplerian element set with its epoch, element-set type and frame.
#pragma once

#include "src/elements/keplerian_elements.hpp"
#include "src/enums/keplerian_type.hpp"
#include "src/enums/reference_frame.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

struct KeplerianState {
  KeplerianElements elements;
  Epoch epoch;
  KeplerianType keplerian_type = KeplerianType::MeanKozaiGP;
  ReferenceFrame frame = ReferenceFrame::TEME;
};

}  // namespace vorantis
