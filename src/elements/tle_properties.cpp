/*
 * Forwards a record's force terms to the force-property helpers, its mean motion to
 * tle_mean_motion and its Cartesian state to the Keplerian conversion.
 */
#include "src/elements/tle_properties.hpp"

#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/tle_saal_array.hpp"
#include "src/elements/force_properties_terms.hpp"

namespace vorantis {

double tle_b_star_of(const TLE& tle) { return force_b_star(tle.force_properties); }
double tle_b_term_of(const TLE& tle) { return force_drag_term(tle.force_properties); }
double tle_agom_of(const TLE& tle) { return force_srp_term(tle.force_properties); }
// Derived from the stored elements and element-set type rather than read from a stored field.
double tle_mean_motion_of(const TLE& tle) { return tle_mean_motion(tle); }

CartesianState tle_cartesian_state(const TLE& tle) { return keplerian_state_to_cartesian(tle.keplerian_state); }

}  // namespace vorantis
