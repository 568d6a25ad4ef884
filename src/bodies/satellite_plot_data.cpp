#include "src/bodies/satellite_plot_data.hpp"

#include <cmath>

#include "src/ephemeris/sample_times.hpp"
#include "src/foundation/cancellation.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/propagation/sampled_states.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {

std::optional<OrbitPlotData> satellite_get_plot_data(const Satellite& satellite, const Epoch& start,
                                                     const Epoch& end, double step_days) {
  if (!satellite.propagator || !satellite.propagator->state_at(start)) return std::nullopt;
  // The samples are start + k step in the start's time system, the one their epochs are labelled
  // in, up to the end's instant in that system; SGP4 is asked at each sample's UTC count.
  const vb::Result<Epoch> last = epoch_to_system(end, start.time_system);
  if (!last.ok()) return std::nullopt;
  const double t0 = start.days_since_1950;
  OrbitPlotData plot_data{.satellite_id = satellite.id};
  double k = 0.0;  // the index of the next sample taken; the states come back in sample order
  SampledStates states(*satellite.propagator, [&](double, const CartesianState& teme) {
    // The sample's own epoch, formed as for_each_sample_after_start formed its time.
    CartesianState state = teme;
    state.epoch = Epoch{t0 + k * step_days, start.time_system};
    k += 1.0;
    const KeplerianState osculating = cartesian_state_to_keplerian(state);
    // The position of the osculating elements, so the sub-point and the radius belong to the
    // orbit the element columns describe.
    const CartesianState on_orbit = keplerian_state_to_cartesian(osculating);
    orbit_plot_data_push_state(plot_data,
                               orbit_plot_state_at(state.epoch, as_array(on_orbit.position), osculating.elements));
  });
  const auto add_sample = [&](double t) {
    vb::cancellation::stop_point();
    const vb::Result<double> utc = epoch_utc_days(Epoch{t, start.time_system});
    return utc.ok() && states.add(utc.value());
  };
  const double t_end = last.value().days_since_1950;
  // An end before the start: no sample at all, the start included.
  if (!(std::abs(t0 - t_end) < 1e-10 || t_end > t0)) return plot_data;
  if (!add_sample(t0) || !for_each_sample_after_start(t0, t_end, step_days, add_sample) || !states.finish())
    return std::nullopt;
  return plot_data;
}

}  // namespace vorantis
