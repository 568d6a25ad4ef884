// Mean motion <-> semi-major axis and the Kozai -> Brouwer step, written exactly as SGP4's
// initialisation does them so that SGP4 and the element conversions agree to rounding.
#pragma once

#include <numbers>

#include "common/day_count_constants.hpp"

namespace saal::astro {

// rev/day per rad/min: 1440 / (2 pi).
inline constexpr double kRevPerDayPerRadPerMin = kMinutesPerDay / (2.0 * std::numbers::pi);

// No domain checks: the exported functions check and report.
double mean_motion_rev_per_day(double semi_major_axis_km);
double semi_major_axis_km(double mean_motion_rev_per_day);
double kozai_to_brouwer_rev_per_day(double ecc, double incl_deg, double n_kozai_rev_per_day);

// The Kozai -> Brouwer step split in the part fixed by eccentricity and inclination and the part
// that follows the mean motion, for callers that iterate on the mean motion alone.
// kozai_to_brouwer_rev_per_day(e, i, n) == kozai_to_brouwer_rev_per_day(kozai_brouwer_d1(e, i), n).
double kozai_brouwer_d1(double ecc, double incl_deg);
double kozai_to_brouwer_rev_per_day(double d1, double n_kozai_rev_per_day);

}  // namespace saal::astro
