/*
 * Converts between proleptic Gregorian years and the 1-based day count from 1950 by offsetting a
 * days-since-1970 civil-date algorithm by its value for 1950-01-01.
 */
#include "tle/tle_calendar.hpp"

namespace saal::tle_calendar {
namespace {

// Days from 1970-01-01 to the given civil date (H. Hinnant's public-domain algorithm).
constexpr int64_t days_from_civil(int64_t y, int64_t m, int64_t d) noexcept {
  // Treating March as the year's first month puts any leap day last, so January and February count
  // with the year before.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr int64_t year_from_days(int64_t z) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr int64_t kJan1st1950 = days_from_civil(1950, 1, 1);

// Day 1 is 1950-01-01, so 1960-01-01 must be day 3653, after ten years that hold two leap days.
static_assert(days_from_civil(1960, 1, 1) - kJan1st1950 + 1 == 3653);
static_assert(days_from_civil(2050, 1, 1) - kJan1st1950 + 1 == 36526);

}  // namespace

int64_t days_before_year(int64_t year) noexcept { return days_from_civil(year, 1, 1) - kJan1st1950; }

int days_in_year(int64_t year) noexcept {
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return leap ? 366 : 365;
}

// day - 1 turns the 1-based count into days since 1950-01-01 before the shift to the 1970 base.
int64_t year_of_day(int64_t day) noexcept { return year_from_days(day - 1 + kJan1st1950); }

}  // namespace saal::tle_calendar
