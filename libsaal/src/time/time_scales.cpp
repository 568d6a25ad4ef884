/*
 * Each table-free query takes the current table view for one call, so the table it reads cannot be
 * freed during the lookup, and forwards to the table overload.
 */
#include "time/time_scales.hpp"

#include "time/time_constants_table.hpp"

namespace saal::timescales {

double tai_minus_utc(double ds50_utc) noexcept { return tai_minus_utc(current_table().get(), ds50_utc); }

double ut1_minus_utc(double ds50_utc) noexcept { return ut1_minus_utc(current_table().get(), ds50_utc); }

void polar_motion(double ds50_utc, double& xp_arcsec, double& yp_arcsec) noexcept {
  polar_motion(current_table().get(), ds50_utc, xp_arcsec, yp_arcsec);
}

}  // namespace saal::timescales
