#include "src/bodies/satellite_screening.hpp"

#include <utility>

#include "src/bodies/satellite_ephemeris.hpp"
#include "src/elements/ephemeris/apsis_prefilter.hpp"
#include "src/elements/ephemeris/close_approach_search.hpp"

namespace vorantis {

vb::Result<std::optional<CloseApproach>> satellite_get_close_approach(const Satellite& a, const Satellite& b,
                                                                      const Epoch& start, const Epoch& end,
                                                                      double distance_threshold) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, kCloseApproachStep);
  if (!sampling.ok()) return std::move(sampling).error();
  if (!a.keplerian_state || !b.keplerian_state) return std::optional<CloseApproach>();
  if (apsis_prefilter(*a.keplerian_state, *b.keplerian_state, distance_threshold) == ApsisPrefilter::Reject)
    return std::optional<CloseApproach>();
  std::optional<Ephemeris> ephemeris_a = satellite_sample_ephemeris(a, start, end, sampling.value());
  if (!ephemeris_a) return std::optional<CloseApproach>();
  std::optional<Ephemeris> ephemeris_b = satellite_sample_ephemeris(b, start, end, sampling.value());
  if (!ephemeris_b) return std::optional<CloseApproach>();
  vb::Result<std::optional<CloseApproach>> found =
      ephemeris_get_close_approach(*ephemeris_a, *ephemeris_b, distance_threshold);
  // B's ephemeris goes back first, then A's, as they were made in the opposite order.
  ephemeris_b.reset();
  ephemeris_a.reset();
  return found;
}

}  // namespace vorantis
