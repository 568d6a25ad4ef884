// Proleptic Gregorian day arithmetic for TLE epochs, in the library's day count (1950-01-01 00:00
// UTC = 1.0). Integer work in int64_t; callers bound their inputs to a few million years.
#pragma once

#include <cstdint>

namespace saal::tle_calendar {

inline constexpr int64_t kMaxYear = 1'000'000;

// Day count of 0 January of `year` (31 December of the year before), so that
// epoch = days_before_year(year) + day of year. |year| <= kMaxYear.
int64_t days_before_year(int64_t year) noexcept;

// 365 or 366.
int days_in_year(int64_t year) noexcept;

// Calendar year holding the whole day `day` of the count (day 1 is 1950-01-01).
// |day| <= 365 * kMaxYear.
int64_t year_of_day(int64_t day) noexcept;

}  // namespace saal::tle_calendar
