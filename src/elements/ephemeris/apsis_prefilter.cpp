#include "src/elements/ephemeris/apsis_prefilter.hpp"

#include "src/elements/keplerian_conversions.hpp"

namespace vorantis {

ApsisPrefilter apsis_prefilter(const KeplerianState& a, const KeplerianState& b, double d) {
  const double perigee_a = keplerian_periapsis(a.elements), apogee_a = keplerian_apoapsis(a.elements);
  const double perigee_b = keplerian_periapsis(b.elements), apogee_b = keplerian_apoapsis(b.elements);
  // Each separation is tested in both forms: they differ only in rounding, and a pair either form
  // separates cannot meet within d.
  if (perigee_b - d > apogee_a || perigee_b > apogee_a + d) return ApsisPrefilter::Reject;
  if (perigee_a - d > apogee_b || perigee_a > apogee_b + d) return ApsisPrefilter::Reject;
  return ApsisPrefilter::Pass;
}

}  // namespace vorantis
