/*
 * Builds an external ephemeris for a ground site. Its first point is the site at the span's UTC
 * start, made by ephemeris_new; the other points are added one by one at the sample times a
 * satellite ephemeris takes. observatory_get_ephemeris checks the step and span first, and
 * observatory_sample_ephemeris relies on that check having been made.
 */
#include "src/sites/site_ephemeris.hpp"

#include <utility>

#include "src/ephemeris/sample_times.hpp"
#include "src/foundation/cancellation.hpp"

namespace vorantis {

Ephemeris observatory_sample_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                       const EphemerisSampling& sampling) {
  // The span was checked with the same conversion (ephemeris_sampling), so it has UTC counts.
  const UtcSpan utc = vb::unwrap(ephemeris_utc_span(start, end));
  // The start is relabelled UTC so the first point's epoch carries the same count as the later
  // samples.
  const Epoch first{utc.start, TimeSystem::UTC};
  Ephemeris ephemeris = ephemeris_new(site.id, std::nullopt, observatory_state_at(site, first));
  // With start_only the ephemeris holds just the starting point.
  if (sampling.start_only) return ephemeris;

  auto add_sample = [&](double t) {
    // Checked before every sample, so a long span can be stopped between points.
    vb::cancellation::stop_point();
    vb::Result<void> added = ext_eph_add_point(ephemeris.key, t, EphemerisPoint{observatory_teme_position(site, t), {}});
    // This function returns no error value, so a point refused by libsaal ends the call.
    if (!added.ok()) vb::abort(added.error().message);  // the ephemeris hands its key back on the way out
    return true;
  };
  // The remaining samples from after the start to the end, every sampling.step, each added through
  // add_sample.
  for_each_sample_after_start(utc.start, utc.end, sampling.step, add_sample);
  return ephemeris;
}

vb::Result<Ephemeris> observatory_get_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                                double step_days) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, step_days);
  if (!sampling.ok()) return std::move(sampling).error();
  return observatory_sample_ephemeris(site, start, end, sampling.value());
}

}  // namespace vorantis
