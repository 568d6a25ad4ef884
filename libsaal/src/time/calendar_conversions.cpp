// Calendar components and year/day-of-year forms of the UTC day count.
#include "saal/TimeFunc.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "time/calendar.hpp"
#include "time/day_count.hpp"

namespace saal::timescales {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Calendar years come back as int64_t, but the C interface writes int32_t years; day counts up to
// kMaxConvertibleDays reach years near 2.7e12, far past this range.
bool fits_int32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The refusal shared by the functions that take a day count apart; false when it is refused.
bool check_day_count(std::string_view function, double ds50) {
  // Tested on its own, ahead of splittable (which also refuses non-finite values), so that the
  // message names the actual cause.
  if (!std::isfinite(ds50)) {
    fail(function, "day count ", ds50, " is not finite");
    return false;
  }
  if (!daycount::splittable(ds50)) {
    fail(function, "day count ", ds50, " outside the supported range");
    return false;
  }
  return true;
}

}  // namespace
}  // namespace saal::timescales

extern "C" {

// Only the month is normalised; day, hour, minute and second are added unchecked as offsets, so
// day 0 is the last day of the previous month and hour 25 is 1h of the next day. For example,
// 2017-01-01 12:00:00 gives ds50_day 24473 plus half a day, 24473.5.
SAAL_API double TimeComps2ToUTC(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second) {
  using namespace saal;
  return value_call(
      "TimeComps2ToUTC",
      [&] {
        if (!std::isfinite(second)) {
          fail("TimeComps2ToUTC", "second is not finite");
          return timescales::kNaN;
        }
        // Month 13 is January of the next year, month 0 December of the previous one.
        const int64_t months_from_january = static_cast<int64_t>(month) - 1;
        // Floor division carries whole years: month 13 gives months_from_january 12, so year + 1
        // and month 1; month 0 gives -1, so year - 1 and floor_mod 11, month 12.
        const int64_t normal_year = year + calendar::floor_div(months_from_january, 12);
        const int normal_month = static_cast<int>(calendar::floor_mod(months_from_january, 12)) + 1;
        // The day offset is widened to int64_t so that any int32_t day stays exact when it is
        // added.
        const int64_t whole_days = calendar::ds50_day(normal_year, normal_month, 1) + (static_cast<int64_t>(day) - 1);
        const int64_t whole_seconds = (static_cast<int64_t>(hour) * 60 + minute) * 60;
        // The whole seconds stay an exact integer, and only the fractional second enters as a
        // double.
        return static_cast<double>(whole_days) + (static_cast<double>(whole_seconds) + second) / kSecondsPerDay;
      },
      [] { return timescales::kNaN; });
}

// A null output pointer is skipped. On refusal no output is written, so the caller's values stay
// as they were.
SAAL_API void UTCToTimeComps2(double ds50Utc, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                              int32_t* minute, double* second) {
  using namespace saal;
  constexpr std::string_view kFn = "UTCToTimeComps2";
  value_call(
      kFn,
      [&] {
        if (!timescales::check_day_count(kFn, ds50Utc)) return;
        // Microseconds, so that components with up to six decimals in the second come back as given.
        const daycount::DayAndTicks t = daycount::split(ds50Utc, daycount::kMicrosecondsPerDay);
        // t.day already holds the carry from rounding, so 23:59:59.9999996 becomes 0h of the next
        // day.
        const calendar::Date date = calendar::date_of_ds50_day(t.day);
        if (!timescales::fits_int32(date.year)) {
          fail(kFn, "day count ", ds50Utc, " outside the supported range");
          return;
        }
        // Microseconds per minute. For example, ticks 45,296,500,000 give hour 12, minute 34 and
        // second 56.5.
        constexpr int64_t kPerMinute = 60'000'000;
        if (year) *year = static_cast<int32_t>(date.year);
        if (month) *month = date.month;
        if (day) *day = date.day;
        if (hour) *hour = static_cast<int32_t>(t.ticks / (60 * kPerMinute));
        if (minute) *minute = static_cast<int32_t>(t.ticks / kPerMinute % 60);
        if (second) *second = static_cast<double>(t.ticks % kPerMinute) / 1e6;
      },
      [] {});
}

// Truncates with floor instead of going through split, so the time of day is never rounded. For
// example, 24473.5 gives year 2017 and, with ds50_year_start(2017) = 24472, a day of year of 1.5,
// where 1.0 is 0h on January 1.
SAAL_API void UTCToYrDays(double ds50Utc, int32_t* year, double* dayOfYear) {
  using namespace saal;
  constexpr std::string_view kFn = "UTCToYrDays";
  value_call(
      kFn,
      [&] {
        if (!timescales::check_day_count(kFn, ds50Utc)) return;
        const calendar::Date date = calendar::date_of_ds50_day(static_cast<int64_t>(std::floor(ds50Utc)));
        if (!timescales::fits_int32(date.year)) {
          fail(kFn, "day count ", ds50Utc, " outside the supported range");
          return;
        }
        if (year) *year = static_cast<int32_t>(date.year);
        // No rounding: the fraction of the day is kept as the count has it.
        if (dayOfYear) *dayOfYear = ds50Utc - static_cast<double>(calendar::ds50_year_start(date.year));
      },
      [] {});
}

// The inverse of UTCToYrDays. The year is not range-checked, since any int32_t year is exact in
// the int64_t calendar arithmetic, and dayOfYear may be any finite value, added as an offset.
SAAL_API double YrDaysToUTC(int32_t year, double dayOfYear) {
  using namespace saal;
  return value_call(
      "YrDaysToUTC",
      [&] {
        if (!std::isfinite(dayOfYear)) {
          fail("YrDaysToUTC", "day of year is not finite");
          return timescales::kNaN;
        }
        return static_cast<double>(calendar::ds50_year_start(year)) + dayOfYear;
      },
      [] { return timescales::kNaN; });
}

}  // extern "C"
