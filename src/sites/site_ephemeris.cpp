#include "src/sites/site_ephemeris.hpp"

#include <utility>

#include "src/elements/ephemeris/sample_times.hpp"

namespace vorantis {

Ephemeris observatory_sample_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                       const EphemerisSampling& sampling) {
  // The position belongs to the day count read as UTC; the start's own label would shift the
  // stored instant away from it.
  CartesianState first = observatory_state_at(site, start);
  first.epoch.time_system = TimeSystem::UTC;
  Ephemeris ephemeris = ephemeris_new(site.id, std::nullopt, first);
  if (sampling.start_only) return ephemeris;

  auto add_sample = [&](double t) {
    vb::Result<void> added = ext_eph_add_point(ephemeris.key, t, EphemerisPoint{observatory_teme_position(site, t), {}});
    if (!added.ok()) vb::abort(added.error().message);  // the ephemeris hands its key back on the way out
    return true;
  };
  for_each_sample_after_start(start.days_since_1950, end.days_since_1950, sampling.step, add_sample);
  return ephemeris;
}

vb::Result<Ephemeris> observatory_get_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                                double step_days) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, step_days);
  if (!sampling.ok()) return std::move(sampling).error();
  return observatory_sample_ephemeris(site, start, end, sampling.value());
}

}  // namespace vorantis
