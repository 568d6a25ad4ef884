/*
 * Turns a sensor and a target into horizon elements. The sensor's site look is built once, and
 * azimuth, elevation, range and their rates are read from libsaal's topocentric slots. The
 * TEME-state entry point only derives the Greenwich angle from the sensor's epoch and then hands
 * off to the site-look one.
 */
#include "src/elements/horizon_state.hpp"

#include <array>

#include "src/elements/site_geometry.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {

HorizonState horizon_state_from_teme_states(const CartesianState& sensor, const CartesianState& target) {
  const SiteLook look = site_look_from_teme(epoch_fk5_greenwich_angle(sensor.epoch), as_array(sensor.position));
  return horizon_state_from_site_look(look, sensor.epoch, as_array(target.position), as_array(target.velocity));
}

HorizonState horizon_state_from_site_look(const SiteLook& sensor, const Epoch& epoch,
                                          const std::array<double, 3>& target_position,
                                          const std::array<double, 3>& target_velocity) {
  const std::array<double, kTopoSize> topo = topocentric_components(sensor, target_position, target_velocity);
  // Each slot fills one optional field, so every optional value of the result is present.
  HorizonElements elements{topo[kTopoAz], topo[kTopoEl], topo[kTopoRange], topo[kTopoRangeDot],
                           topo[kTopoAzDot], topo[kTopoElDot]};
  return HorizonState{epoch, elements};
}

}  // namespace vorantis
