// TimeSpan in and out of seconds, minutes and hours. Conversions into days multiply by the double
// nearest to 1/86400, 1/1440 and 1/24 (they do not divide), so from_seconds(60) and from_minutes(1)
// differ in the last bit.
#pragma once

#include "src/time/time_span.hpp"

namespace vorantis {

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMinutesPerDay = 1440.0;
inline constexpr double kHoursPerDay = 24.0;
inline constexpr double kDaysPerSecond = 1.1574074074074073e-05;
inline constexpr double kDaysPerMinute = 0.0006944444444444445;
inline constexpr double kDaysPerHour = 0.041666666666666664;

inline TimeSpan time_span_from_days(double days) { return TimeSpan{days}; }
inline TimeSpan time_span_from_seconds(double seconds) { return TimeSpan{seconds * kDaysPerSecond}; }
inline TimeSpan time_span_from_minutes(double minutes) { return TimeSpan{minutes * kDaysPerMinute}; }
inline TimeSpan time_span_from_hours(double hours) { return TimeSpan{hours * kDaysPerHour}; }

inline double time_span_in_days(const TimeSpan& span) { return span.days; }
inline double time_span_in_seconds(const TimeSpan& span) { return span.days * kSecondsPerDay; }
inline double time_span_in_minutes(const TimeSpan& span) { return span.days * kMinutesPerDay; }
inline double time_span_in_hours(const TimeSpan& span) { return span.days * kHoursPerDay; }

}  // namespace vorantis
