// One pass of a satellite above a site's elevation threshold: how the satellite stood in the site's
// sky when the pass began (its rise, or the span's start) and when it ended (its set, or the
// span's end).
#pragma once

#include <string>

#include "src/elements/horizon_state.hpp"

namespace vorantis {

struct HorizonAccess {
  HorizonState start;
  HorizonState end;
  std::string satellite_id;
  std::string observatory_id;
};

}  // namespace vorantis
