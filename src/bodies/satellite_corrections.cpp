/*
 * Corrected copies and partials for a satellite whose propagator holds a TLE. Each function checks
 * for a propagator first, then for a TLE behind it, returning a RuntimeError for either gap. It
 * then hands the set to tle_apply_correction, tle_jacobian or tle_jacobian_of_sets and passes
 * their errors back unchanged.
 */
#include "src/bodies/satellite_corrections.hpp"

#include <utility>

namespace vorantis {
vb::Result<InertialPropagator> inertial_propagator_with_elements(const InertialPropagator& propagator,
                                                                 std::span<const double> corrections,
                                                                 bool estimate_drag, bool estimate_srp) {
  // A propagator without a TLE is osculating; it is refused before any correction is tried, and
  // nothing new is built.
  if (!propagator.tle()) return vb::runtime_error(kOsculatingNotImplemented);
  auto corrected = tle_apply_correction(*propagator.tle(), corrections, estimate_drag, estimate_srp);
  if (!corrected.ok()) return std::move(corrected).error();
  // The corrected set goes into a fresh propagator; the one passed in keeps its own set and keys.
  return InertialPropagator::from_tle(std::move(corrected).value());
}

vb::Result<Satellite> satellite_apply_correction(const Satellite& satellite, std::span<const double> corrections,
                                                 bool estimate_drag, bool estimate_srp) {
  if (!satellite.propagator) return vb::runtime_error(kNoPropagator);
  auto propagator = inertial_propagator_with_elements(*satellite.propagator, corrections, estimate_drag, estimate_srp);
  if (!propagator.ok()) return std::move(propagator).error();
  // The copy takes the new propagator alone: a clone would register the old set only to drop it.
  Satellite copy;
  // Only id, name and NORAD number come from the old satellite, so the copy names the same body.
  copy.id = satellite.id;
  copy.name = satellite.name;
  copy.norad_id = satellite.norad_id;
  copy.propagator = std::move(propagator).value();
  // The state and force properties are read back from the corrected set, not copied from the old
  // satellite, so they describe the new elements.
  copy.keplerian_state = copy.propagator->tle()->keplerian_state;
  copy.force_properties = copy.propagator->tle()->force_properties;
  return copy;
}

vb::Result<PartialsMatrix> satellite_get_jacobian(const Satellite& satellite, const PredictionFunction& predict,
                                                  bool estimate_drag, bool estimate_srp,
                                                  const std::vector<bool>& wrapped_rows) {
  if (!satellite.propagator) return vb::runtime_error(kNoPropagator);
  // This check comes after the propagator one, so a satellite without a propagator reports
  // kNoPropagator, not the osculating error.
  if (!satellite.propagator->tle()) return vb::runtime_error(kOsculatingNotImplemented);
  return tle_jacobian(*satellite.propagator->tle(), predict, estimate_drag, estimate_srp, wrapped_rows);
}

vb::Result<PartialsMatrix> satellite_get_jacobian_of_sets(const Satellite& satellite, const std::vector<double>& nominal,
                                                          const SetsPrediction& predict_sets, bool estimate_drag,
                                                          bool estimate_srp, const std::vector<bool>& wrapped_rows) {
  if (!satellite.propagator) return vb::runtime_error(kNoPropagator);
  if (!satellite.propagator->tle()) return vb::runtime_error(kOsculatingNotImplemented);
  return tle_jacobian_of_sets(*satellite.propagator->tle(), nominal, predict_sets, estimate_drag, estimate_srp,
                              wrapped_rows);
}

}  // namespace vorantis
