// The angles between a line of sight and the directions to the Earth, the Sun and the Moon.
#pragma once

namespace vorantis {

struct BoreToBodyAngles {
  double earth_angle = 0.0;
  double sun_angle = 0.0;
  double moon_angle = 0.0;
};

}  // namespace vorantis
