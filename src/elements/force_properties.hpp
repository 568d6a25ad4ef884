// The seven force-model numbers every TLE and satellite carries; stored as given.
#pragma once

namespace vorantis {

// drag coefficient = B* x this constant (and B-term = B* x this constant in libsaal's sets).
inline constexpr double kBStarToDragCoefficient = 12.741621;

struct ForceProperties {
  double srp_coefficient = 0.0;
  double srp_area = 0.0;
  double drag_coefficient = 0.0;
  double drag_area = 0.0;
  double mass = 0.0;
  double mean_motion_dot = 0.0;
  double mean_motion_dot_dot = 0.0;
};

}  // namespace vorantis
