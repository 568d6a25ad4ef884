// Reading any of the four date-time-group layouts back into a UTC day count.
#include "saal/TimeFunc.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "time/calendar.hpp"
#include "time/dtg_text.hpp"

namespace saal::dtg {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only spaces and tabs count, so trim leaves other whitespace in place and the layout checks then
// refuse it.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  // An empty run is refused, so a missing field never passes as a number.
  return !s.empty();
}

// The value of a run of digits the caller has already checked (at most 4 here).
int digits_value(std::string_view s) {
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value;
}

// "DD", "DD.", "DD.ddd..." with `whole` integer digits: the decimal value, or nullopt.
std::optional<double> decimal_field(std::string_view s, std::size_t whole) {
  if (s.size() < whole || !all_digits(s.substr(0, whole))) return std::nullopt;
  if (s.size() > whole) {
    if (s[whole] != '.') return std::nullopt;
    const std::string_view fraction = s.substr(whole + 1);
    if (!fraction.empty() && !all_digits(fraction)) return std::nullopt;
    if (fraction.empty()) s = s.substr(0, whole);
  }
  double value = 0.0;
  // The fixed format refuses exponents, so the value is only the digits already checked.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A time of day in fields already cut out of the text; nullopt when out of range.
std::optional<double> seconds_of_day(std::string_view hh, std::string_view mm, std::string_view seconds_text) {
  if (!all_digits(hh) || !all_digits(mm)) return std::nullopt;
  const int hour = digits_value(hh), minute = digits_value(mm);
  const std::optional<double> second = decimal_field(seconds_text, 2);
  // A second must be below 60, so a leap second such as 23:59:60 is refused.
  if (hour > 23 || minute > 59 || !second || !(*second < 60.0)) return std::nullopt;
  return static_cast<double>(hour * 3600 + minute * 60) + *second;
}

double day_count(int64_t whole_day, double seconds) {
  return static_cast<double>(whole_day) + seconds / kSecondsPerDay;
}

// Day 366 passes only in leap years. For example, 2017 day 001 gives ds50_year_start 24472 + 1 =
// 24473.
std::optional<double> day_of_year_count(int64_t year, std::string_view ddd, double seconds) {
  if (!all_digits(ddd)) return std::nullopt;
  const int doy = digits_value(ddd);
  if (doy < 1 || doy > calendar::days_in_year(year)) return std::nullopt;
  return day_count(calendar::ds50_year_start(year) + doy, seconds);
}

// YYYY/DDD HHMM SS.SSS
std::optional<double> read_dtg20(std::string_view s) {
  // Offsets: year 0-3, '/' 4, day of year 5-7, blank 8, hour 9-10, minute 11-12, blank 13, seconds
  // from 14. read_any has already checked the year digits and the '/'. A size of at least 16
  // leaves room for two second digits.
  if (s.size() < 16 || s[8] != ' ' || s[13] != ' ') return std::nullopt;
  const std::optional<double> seconds = seconds_of_day(s.substr(9, 2), s.substr(11, 2), s.substr(14));
  if (!seconds) return std::nullopt;
  return day_of_year_count(digits_value(s.substr(0, 4)), s.substr(5, 3), *seconds);
}

// YYYY/DDD.DDDDDDDD
std::optional<double> read_dtg17(std::string_view s) {
  // Relies on read_any for the four year digits and the three day digits. The bound day <
  // days_in_year + 1 lets fractions of the last day through, such as 365.9 in 2017, while day
  // 366.0 of 2017 is refused.
  const int year = digits_value(s.substr(0, 4));
  const std::optional<double> day = decimal_field(s.substr(5), 3);
  if (!day || !(*day >= 1.0) || !(*day < calendar::days_in_year(year) + 1)) return std::nullopt;
  return static_cast<double>(calendar::ds50_year_start(year)) + *day;
}

// YYYYMonDDHHMMSS.SSS
std::optional<double> read_dtg19(std::string_view s) {
  // Offsets: year 0-3, month name 4-6, day 7-8, hour 9-10, minute 11-12, seconds from 13. The size
  // check is stricter than the 7 that read_any requires and covers every index used here.
  if (s.size() < 15 || !all_digits(s.substr(0, 4)) || !all_digits(s.substr(7, 2))) return std::nullopt;
  int month = 0;
  // The month name matches in any letter case, and the loop stops at the first match; month 0
  // means no name matched.
  for (int m = 0; m < 12 && month == 0; ++m) {
    const std::string_view name = kMonthNames[m];
    if (lower(s[4]) == lower(name[0]) && lower(s[5]) == lower(name[1]) && lower(s[6]) == lower(name[2])) month = m + 1;
  }
  const int year = digits_value(s.substr(0, 4));
  const int day = digits_value(s.substr(7, 2));
  if (month == 0 || day < 1 || day > calendar::days_in_month(year, month)) return std::nullopt;
  const std::optional<double> seconds = seconds_of_day(s.substr(9, 2), s.substr(11, 2), s.substr(13));
  if (!seconds) return std::nullopt;
  return day_count(calendar::ds50_day(year, month, day), *seconds);
}

// YYDDDHHMMSS.SSS, years 1957-2056
std::optional<double> read_dtg15(std::string_view s) {
  // Offsets: two-digit year 0-1, day of year 2-4, hour 5-6, minute 7-8, seconds from 9.
  if (s.size() < 11 || !all_digits(s.substr(0, 2))) return std::nullopt;
  const int yy = digits_value(s.substr(0, 2));
  // This pivot matches the writer's 1957-2056 range: yy 56 is 2056 and yy 57 is 1957.
  const int year = yy < 57 ? 2000 + yy : 1900 + yy;
  const std::optional<double> seconds = seconds_of_day(s.substr(5, 2), s.substr(7, 2), s.substr(9));
  if (!seconds) return std::nullopt;
  return day_of_year_count(year, s.substr(2, 3), *seconds);
}

// Dispatches on shape. Four digits, '/' and three digits go to the day-fraction form when the text
// ends there or a '.' follows, and to the clock form otherwise. Four digits followed by a
// non-digit go to the month-name form. Anything else, such as "17001...", is tried as the
// two-digit-year form.
std::optional<double> read_any(std::string_view s) {
  if (s.size() >= 8 && all_digits(s.substr(0, 4)) && s[4] == '/' && all_digits(s.substr(5, 3))) {
    if (s.size() == 8 || s[8] == '.') return read_dtg17(s);
    return read_dtg20(s);
  }
  if (s.size() >= 7 && all_digits(s.substr(0, 4)) && !is_digit(s[4])) return read_dtg19(s);
  return read_dtg15(s);
}

}  // namespace
}  // namespace saal::dtg

extern "C" {

SAAL_API double DTGToUTC(const char* dtg) {
  using namespace saal;
  return value_call(
      "DTGToUTC",
      [&] {
        // A null pointer is read as empty text, which no layout accepts, so the call ends with NaN
        // and the error text set.
        const std::string_view text = dtg != nullptr ? dtg : "";
        if (const std::optional<double> ds50 = dtg::read_any(dtg::trim(text))) return *ds50;
        fail("DTGToUTC", "unrecognised date-time group ", quoted_input(text));
        return dtg::kNaN;
      },
      [] { return dtg::kNaN; });
}

}  // extern "C"
