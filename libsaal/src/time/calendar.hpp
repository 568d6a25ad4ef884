// Proleptic Gregorian calendar arithmetic on whole days, in int64_t so that any int32_t year (and any
// day offset built from int32_t fields) stays exact and free of overflow.
#pragma once

#include <cstdint>

namespace saal::calendar {

struct Date {
  int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

// Floor division and its non-negative remainder, for the month normalisation and negative years.
constexpr int64_t floor_div(int64_t a, int64_t b) noexcept {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) noexcept { return a - floor_div(a, b) * b; }

constexpr bool is_leap_year(int64_t year) noexcept {
  return floor_mod(year, 4) == 0 && (floor_mod(year, 100) != 0 || floor_mod(year, 400) == 0);
}

constexpr int days_in_year(int64_t year) noexcept { return is_leap_year(year) ? 366 : 365; }

constexpr int days_in_month(int64_t year, int month) noexcept {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given date (month 1-12, day any value: it is added as an offset).
// The 400-year-era method: each era holds exactly 146097 days.
constexpr int64_t days_from_civil(int64_t year, int month, int64_t day) noexcept {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = floor_div(y, 400);
  const int64_t year_of_era = y - era * 400;                              // [0, 399]
  const int64_t shifted_month = month > 2 ? month - 3 : month + 9;        // March = 0
  const int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;    // from March 1
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Inverse of days_from_civil for a whole day count.
constexpr Date civil_from_days(int64_t days) noexcept {
  const int64_t z = days + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t day_of_era = z - era * 146097;  // [0, 146096]
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// The day count since 1950 (1950-01-01 is day 1) of a date's 0h.
inline constexpr int64_t kDs50DayOf1970 = 7306;
constexpr int64_t ds50_day(int64_t year, int month, int64_t day) noexcept {
  return days_from_civil(year, month, day) + kDs50DayOf1970;
}
constexpr Date date_of_ds50_day(int64_t ds50_day_number) noexcept {
  return civil_from_days(ds50_day_number - kDs50DayOf1970);
}

// Whole days before January 1 of `year` counted from 1950 Jan 0: YrDaysToUTC(year, d) is this + d.
constexpr int64_t ds50_year_start(int64_t year) noexcept { return ds50_day(year, 1, 1) - 1; }

// Day of year (1-366) of a date.
constexpr int day_of_year(const Date& date) noexcept {
  return static_cast<int>(ds50_day(date.year, date.month, date.day) - ds50_year_start(date.year));
}

// Day counts up to this magnitude convert to int64_t and through civil_from_days without overflow
// (their years reach about 2.7e12); larger ones are refused before any float-to-integer conversion.
inline constexpr double kMaxConvertibleDays = 1.0e15;

static_assert(ds50_day(1950, 1, 1) == 1);
static_assert(ds50_day(2000, 1, 1) == 18263);
static_assert(ds50_day(2017, 1, 1) == 24473);
static_assert(ds50_day(2050, 1, 1) == 36526);
static_assert(date_of_ds50_day(24473).year == 2017 && date_of_ds50_day(24472).day == 31);

}  // namespace saal::calendar
