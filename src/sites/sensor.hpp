// A sensor of a site and the noise figures (standard deviations) its observations are weighted
// with. An absent noise means the sensor does not measure that quantity.
#pragma once

#include <optional>
#include <string>

#include "src/foundation/outcome.hpp"

namespace vorantis {

struct Sensor {
  std::string id;
  std::optional<std::string> name;
  double angular_noise = 0.0;
  std::optional<double> range_noise;
  std::optional<double> range_rate_noise;
  std::optional<double> angular_rate_noise;
};

// A new sensor with a fresh id. A noise is a standard deviation that becomes a weight 1/sigma^2,
// so zero, negative and non-finite figures are refused with a ValueError naming the argument.
vb::Result<Sensor> sensor_new(double angular_noise);
vb::Result<void> sensor_set_range_noise(Sensor& sensor, double noise);
vb::Result<void> sensor_set_range_rate_noise(Sensor& sensor, double noise);
vb::Result<void> sensor_set_angular_rate_noise(Sensor& sensor, double noise);

}  // namespace vorantis
