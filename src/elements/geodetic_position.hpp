// A place above the ellipsoid: geodetic latitude and longitude (degrees) and height (km).
#pragma once

namespace vorantis {

struct GeodeticPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
};

}  // namespace vorantis
