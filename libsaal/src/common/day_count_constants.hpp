// The fixed numbers of libsaal's time axis: its day count (days since 1950, 0.0 at 1949 Dec 31
// 00:00) as a Julian date, the units a day splits into, and TT - TAI. Every module reads these, so
// a day count means the same instant everywhere.
#pragma once

namespace saal {

inline constexpr double kJulianDateOfDs50Zero = 2433281.5;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMinutesPerDay = 1440.0;
inline constexpr double kTtMinusTaiSeconds = 32.184;
inline constexpr double kTtMinusTaiDays = kTtMinusTaiSeconds / kSecondsPerDay;

}  // namespace saal
