// How an object stands in a site's sky: azimuth (north through east) and elevation in degrees, with
// range (km), range rate (km/s) and angle rates (degrees per second) when they were measured or
// computed. Values made from Python start without the optional ones.
#pragma once

#include <optional>

namespace vorantis {

struct HorizonElements {
  double azimuth = 0.0;
  double elevation = 0.0;
  std::optional<double> range;
  std::optional<double> range_rate;
  std::optional<double> azimuth_rate;
  std::optional<double> elevation_rate;
};

}  // namespace vorantis
