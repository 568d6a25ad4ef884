// Time-scale offsets from the loaded time-constants table (or the built-in leap seconds), for the
// other libsaal modules. Inputs are UTC day counts since 1950; all functions are thread-safe.
#pragma once

namespace saal::timescales {

// TAI - UTC in seconds at UTC t.
double tai_minus_utc(double ds50_utc) noexcept;
// UT1 - UTC in seconds at UTC t (0 without UT1 rows).
double ut1_minus_utc(double ds50_utc) noexcept;
// Polar motion x_p, y_p in arcseconds at UTC t (0 without UT1 rows that carry them).
void polar_motion(double ds50_utc, double& xp_arcsec, double& yp_arcsec) noexcept;

}  // namespace saal::timescales
