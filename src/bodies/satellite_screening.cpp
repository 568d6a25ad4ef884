#include "src/bodies/satellite_screening.hpp"

#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/ephemeris/sample_times.hpp"
#include "src/propagation/sampled_states.hpp"

namespace vorantis {

namespace {

// Bounds from the states at start, start + step, ... up to the end; a step of 0 takes the start
// alone. Coarse bounds also take the end itself where the steps miss it (the ten-minute ones
// stand for an ephemeris, which ends at its last step), and whole orbits for arcs. Where SGP4 stops
// part-way, ten-minute bounds cover the states before, as the screening ephemeris does; coarse ones
// are absent, as the orbit the last of them answers for no longer holds on a decaying track. Absent
// without a state at the start.
std::optional<RadiusBounds> radius_bounds_at(const Satellite& satellite, double start, double end, double step,
                                             bool coarse) {
  if (!satellite.propagator) return std::nullopt;
  SampledRadiusBounds bounds(coarse);
  bool any = false;
  double last = start;
  SampledStates states(*satellite.propagator, [&](double t, const CartesianState& state) {
    bounds.add(SampledState{t, {as_array(state.position), as_array(state.velocity)}});
    any = true;
  });
  const auto add_sample = [&](double t) {
    vb::cancellation::stop_point();
    return states.add(last = t);
  };
  bool going = states.add(start);
  if (going && step > 0.0) going = for_each_sample_after_start(start, end, step, add_sample);
  if (going && coarse && end - last > 1e-10) going = states.add(end);
  if (going) going = states.finish();
  if (!any || (coarse && !going)) return std::nullopt;
  return bounds.bounds();
}

}  // namespace

std::optional<RadiusBounds> satellite_radius_bounds(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling) {
  const vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  if (!utc.ok()) return std::nullopt;
  return radius_bounds_at(satellite, utc.value().start, utc.value().end, sampling.start_only ? 0.0 : sampling.step,
                          false);
}

std::optional<RadiusBounds> satellite_coarse_radius_bounds(const Satellite& satellite, const Epoch& start,
                                                           const Epoch& end) {
  const vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  if (!utc.ok() || !(utc.value().end > utc.value().start)) return std::nullopt;
  return radius_bounds_at(satellite, utc.value().start, utc.value().end, kCoarseRadiusStep, true);
}

bool span_runs_backwards(const Epoch& start, const Epoch& end) {
  const vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  return !utc.ok() || utc.value().end - utc.value().start < -1e-10;
}

CloseApproachPropagators satellite_pair_propagators(const Satellite& a, const Satellite& b) {
  return CloseApproachPropagators{a.propagator ? &*a.propagator : nullptr, b.propagator ? &*b.propagator : nullptr};
}

vb::Result<std::optional<CloseApproach>> satellite_get_close_approach(const Satellite& a, const Satellite& b,
                                                                      const Epoch& start, const Epoch& end,
                                                                      double distance_threshold) {
  using Found = std::optional<CloseApproach>;
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, kCloseApproachStep);
  if (!sampling.ok()) return std::move(sampling).error();
  if (span_runs_backwards(start, end) || !a.keplerian_state || !b.keplerian_state) return Found();
  const std::optional<RadiusBounds> radii_a = satellite_radius_bounds(a, start, end, sampling.value());
  if (!radii_a) return Found();
  const std::optional<RadiusBounds> radii_b = satellite_radius_bounds(b, start, end, sampling.value());
  if (!radii_b) return Found();
  if (apsis_prefilter(*radii_a, *radii_b, distance_threshold) == ApsisPrefilter::Reject) return Found();
  // Each over the part of the span SGP4 covers: a decaying set is searched up to its failure.
  constexpr WhereSgp4Stops kStops = WhereSgp4Stops::kKeepTheStatesBefore;
  std::optional<Ephemeris> ephemeris_a = satellite_sample_ephemeris(a, start, end, sampling.value(), nullptr, kStops);
  if (!ephemeris_a) return Found();
  std::optional<Ephemeris> ephemeris_b = satellite_sample_ephemeris(b, start, end, sampling.value(), nullptr, kStops);
  if (!ephemeris_b) return Found();
  vb::Result<std::optional<CloseApproach>> found =
      ephemeris_get_close_approach(*ephemeris_a, *ephemeris_b, distance_threshold, satellite_pair_propagators(a, b));
  // B's ephemeris goes back first, then A's, as they were made in the opposite order.
  ephemeris_b.reset();
  ephemeris_a.reset();
  return found;
}

}  // namespace vorantis
