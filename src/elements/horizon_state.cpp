#include "src/elements/horizon_state.hpp"

#include <array>

#include "src/elements/site_geometry.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {

HorizonState horizon_state_from_teme_states(const CartesianState& sensor, const CartesianState& target) {
  const double theta = epoch_fk5_greenwich_angle(sensor.epoch);
  const std::array<double, 3> site = as_array(sensor.position);
  const std::array<double, kTopoSize> topo = topocentric_components(
      theta, site_geodetic_from_teme(theta, site), site, as_array(target.position), as_array(target.velocity));
  HorizonElements elements{topo[kTopoAz], topo[kTopoEl], topo[kTopoRange], topo[kTopoRangeDot],
                           topo[kTopoAzDot], topo[kTopoElDot]};
  return HorizonState{sensor.epoch, elements};
}

}  // namespace vorantis
