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
  // The times are summed step by step, and each is labelled with the start's time system.
  double t = start.days_since_1950;
  bool first = true;
  const auto next_time = [&]() -> std::optional<double> {
    if (!first) t += step_days;
    first = false;
    if (std::abs(t - end_ds50) < 1e-10 || end_ds50 > t) return t;
    return std::nullopt;
  };
  const auto push = [&](double ds50, const CartesianState& teme) {
    CartesianState state = teme;
    state.epoch = Epoch{ds50, start.time_system};
    const KeplerianState osculating = cartesian_state_to_keplerian(state);
    // The position of the osculating elements, so the sub-point and the radius belong to the
    // orbit the element columns describe.
    const CartesianState on_orbit = keplerian_state_to_cartesian(osculating);
    orbit_plot_data_push_state(plot_data,
                               orbit_plot_state_at(state.epoch, as_array(on_orbit.position), osculating.elements));
  };
  if (!for_each_sampled_state(*satellite.propagator, next_time, push)) return std::nullopt;
  return plot_data;
}

}  // namespace vorantis
