#include "src/bodies/satellite_plot_data.hpp"

#include <cmath>

#include "src/elements/keplerian_conversions.hpp"
#include "src/propagation/sampled_states.hpp"

namespace vorantis {

std::optional<OrbitPlotData> satellite_get_plot_data(const Satellite& satellite, const Epoch& start,
                                                     const Epoch& end, double step_days) {
  if (!satellite.propagator || !satellite.propagator->state_at(start)) return std::nullopt;
  OrbitPlotData plot_data{.satellite_id = satellite.id};
  const double end_ds50 = end.days_since_1950;
  SampledStates states(*satellite.propagator, [&](double t, const CartesianState& teme) {
    // Labelled with the start's time system, as each state of the one-time call is.
    CartesianState state = teme;
    state.epoch = Epoch{t, start.time_system};
    const KeplerianState osculating = cartesian_state_to_keplerian(state);
    // The position of the osculating elements, so the sub-point and the radius belong to the
    // orbit the element columns describe.
    const CartesianState on_orbit = keplerian_state_to_cartesian(osculating);
    orbit_plot_data_push_state(plot_data,
                               orbit_plot_state_at(state.epoch, as_array(on_orbit.position), osculating.elements));
  });
  for (double t = start.days_since_1950; std::abs(t - end_ds50) < 1e-10 || end_ds50 > t; t += step_days)
    if (!states.add(t)) return std::nullopt;
  if (!states.finish()) return std::nullopt;
  return plot_data;
}

}  // namespace vorantis
