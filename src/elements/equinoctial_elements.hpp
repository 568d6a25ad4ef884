// The six equinoctial elements in libsaal's own order, so they go to and from it unreordered.
#pragma once

namespace vorantis {

struct EquinoctialElements {
  double a_f = 0.0;
  double a_g = 0.0;
  double chi = 0.0;
  double psi = 0.0;
  double mean_longitude = 0.0;  // degrees
  double mean_motion = 0.0;     // revolutions per day
};

}  // namespace vorantis
