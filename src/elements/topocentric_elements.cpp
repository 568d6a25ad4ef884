/*
 * Builds topocentric elements from right ascension and declination and ties the unit direction to
 * them. The constructor and both angle setters recompute observed_direction through
 * topocentric_direction, so assigning an angle field directly would leave the vector stale. The
 * J2000 entry first rotates the angles to the equinox of date at the epoch's UTC day count, then
 * builds the elements through the same constructor.
 */
#include "src/elements/topocentric_elements.hpp"

#include <cmath>
#include <limits>

#include "src/elements/vector_geometry.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {

CartesianVector topocentric_direction(double right_ascension, double declination) {
  // A unit range makes the spherical conversion return the direction cosines directly, so (0, 0)
  // gives exactly (1, 0, 0).
  return spherical_to_vector(SphericalVector{1.0, right_ascension, declination});
}

TopocentricElements topocentric_elements_new(double right_ascension, double declination) {
  TopocentricElements elements;
  elements.right_ascension = right_ascension;
  elements.declination = declination;
  elements.observed_direction = topocentric_direction(right_ascension, declination);
  return elements;
}

void topocentric_set_right_ascension(TopocentricElements& elements, double right_ascension) {
  elements.right_ascension = right_ascension;
  // The stored declination is reused, so only the right ascension changes in the recomputed
  // vector.
  elements.observed_direction = topocentric_direction(right_ascension, elements.declination);
}

void topocentric_set_declination(TopocentricElements& elements, double declination) {
  elements.declination = declination;
  elements.observed_direction = topocentric_direction(elements.right_ascension, declination);
}

TopocentricElements topocentric_elements_from_j2000(const Epoch& epoch, double right_ascension, double declination) {
  // Precession and nutation of the epoch's instant.
  vb::Result<double> utc = epoch_utc_days(epoch);
  // A failed UTC conversion is carried forward as the rotation's error, so the single check below
  // covers both failures.
  const vb::Result<std::pair<double, double>> of_date =
      utc.ok() ? rotate_ra_dec_equinox_to_date(kEquinoxOfJ2000, utc.value(), right_ascension, declination)
               : vb::Result<std::pair<double, double>>(std::move(utc).error());
  if (!of_date.ok()) {
    // Both angles become NaN, so the direction built from them is NaN as well rather than a
    // plausible vector.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    return topocentric_elements_new(nan, nan);
  }
  return topocentric_elements_new(of_date.value().first, of_date.value().second);
}

}  // namespace vorantis
