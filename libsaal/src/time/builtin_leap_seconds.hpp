// TAI - UTC from ERFA's own leap-second table, used wherever no loaded LEAP row applies.
#pragma once

namespace saal::timescales {

// TAI - UTC in seconds at UTC day count t: 0 before 1960, ERFA's drifting offsets of 1960-1971,
// the whole-second steps from 1972 on (held after the last one). NaN for NaN; never fails.
double builtin_tai_minus_utc(double ds50_utc) noexcept;

}  // namespace saal::timescales
