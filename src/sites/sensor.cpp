/*
 * Builds sensors and sets their optional noise figures through one check. refused_noise makes the
 * ValueError for a figure that is not finite or not above zero, and set_noise stores a figure only
 * after it passes, so a refused setter leaves the field as it was.
 */
#include "src/sites/sensor.hpp"

#include <cmath>

#include "src/elements/number_text.hpp"
#include "src/elements/uuid_v4.hpp"

namespace vorantis {
namespace {

std::optional<vb::Error> refused_noise(const char* name, double noise) {
  // NaN and infinities fail isfinite; 0.0 and -1.0 fail the comparison, while 1e-9 passes.
  if (std::isfinite(noise) && noise > 0.0) return std::nullopt;
  return vb::value_error(std::string(name) + " must be a finite number greater than 0, not " +
                         shortest_number_text(noise));
}

vb::Result<void> set_noise(std::optional<double>& field, const char* name, double noise) {
  if (auto refused = refused_noise(name, noise)) return std::move(*refused);
  field = noise;
  return {};
}

}  // namespace

vb::Result<Sensor> sensor_new(double angular_noise) {
  if (auto refused = refused_noise("angular_noise", angular_noise)) return std::move(*refused);
  Sensor sensor;
  // Each new sensor gets its own id; its name and the other three noises stay absent until set.
  sensor.id = new_uuid_v4();
  sensor.angular_noise = angular_noise;
  return sensor;
}

vb::Result<void> sensor_set_range_noise(Sensor& sensor, double noise) {
  return set_noise(sensor.range_noise, "range_noise", noise);
}
vb::Result<void> sensor_set_range_rate_noise(Sensor& sensor, double noise) {
  return set_noise(sensor.range_rate_noise, "range_rate_noise", noise);
}
vb::Result<void> sensor_set_angular_rate_noise(Sensor& sensor, double noise) {
  return set_noise(sensor.angular_rate_noise, "angular_rate_noise", noise);
}

}  // namespace vorantis
