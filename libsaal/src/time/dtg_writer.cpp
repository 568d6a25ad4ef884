// The four date-time-group layouts. Each value is rounded to the layout's last digit before it is
// split into fields, so a carry reaches the date and "60.000" never appears.
#include "saal/TimeFunc.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "time/calendar.hpp"
#include "time/day_count.hpp"
#include "time/dtg_text.hpp"

namespace saal::dtg {
namespace {

// An inclusive range of years a layout can hold, with its text for the refusal message.
struct YearRange {
  int64_t first;
  int64_t last;
  std::string_view text;
};
constexpr YearRange kFourDigitYears{0, 9999, "0-9999"};
// Four-digit layouts take 0-9999. The two-digit layout takes only the window the reader maps yy
// back into.
constexpr YearRange kTwoDigitYears{1957, 2056, "1957-2056"};

// A rounded instant split into the fields the layouts use.
struct Fields {
  calendar::Date date;
  int day_of_year;
  int64_t ticks;  // time of day in the layout's unit
};

// Shared checks and rounding; writes "" and sets the text on failure.
template <class Layout>
void write(std::string_view function, double ds50, int64_t ticks_per_day, const YearRange& years, char* out,
           Layout&& layout) {
  // The output is cleared first, so that every early return below leaves an empty string.
  value_call(
      function,
      [&] {
        copy_text_out(out, "");
        if (!std::isfinite(ds50)) {
          fail(function, "day count ", ds50, " is not finite");
          return;
        }
        if (!daycount::splittable(ds50)) {
          fail(function, "day count ", ds50, " outside the supported range");
          return;
        }
        // Rounding to the layout's tick happens before the year check. A value at 9999-12-31
        // 23:59:59.9996 therefore carries into year 10000 and is refused, instead of being written
        // with a wrong year.
        const daycount::DayAndTicks t = daycount::split(ds50, ticks_per_day);
        Fields f{calendar::date_of_ds50_day(t.day), 0, t.ticks};
        if (f.date.year < years.first || f.date.year > years.last) {
          fail(function, "year ", f.date.year, " outside ", years.text);
          return;
        }
        // Computed only after the year check, from the date that already holds the carry.
        f.day_of_year = calendar::day_of_year(f.date);
        FixedText text;
        layout(f, text);
        copy_text_out(out, text.view());
      },
      [&] { copy_text_out(out, ""); });
}

// HHMM, SS and SSS parts of a millisecond time of day.
struct Clock {
  // A millisecond time of day split into its parts. For example, 45,296,500 ms gives 12 h, 34 min,
  // 56 s and 500 ms. Ticks below one day keep the hour at 23 or less.
  int64_t hour, minute, second, millisecond;
  explicit Clock(int64_t ms)
      : hour(ms / 3'600'000), minute(ms / 60'000 % 60), second(ms / 1000 % 60), millisecond(ms % 1000) {}
};

}  // namespace
}  // namespace saal::dtg

extern "C" {

using saal::dtg::Clock;
using saal::dtg::Fields;
using saal::dtg::FixedText;

// YYYY/DDD HHMM SS.SSS
SAAL_API void UTCToDTG20(double ds50Utc, char dtg[513]) {
  // For example, ds50 24473.5 writes "2017/001 1200 00.000".
  saal::dtg::write("UTCToDTG20", ds50Utc, saal::daycount::kMillisecondsPerDay, saal::dtg::kFourDigitYears, dtg,
                   [](const Fields& f, FixedText& text) {
                     const Clock c(f.ticks);
                     text.digits(f.date.year, 4).text("/").digits(f.day_of_year, 3).text(" ");
                     text.digits(c.hour, 2).digits(c.minute, 2).text(" ").digits(c.second, 2).text(".");
                     text.digits(c.millisecond, 3);
                   });
}

// YYYYMonDDHHMMSS.SSS
SAAL_API void UTCToDTG19(double ds50Utc, char dtg[513]) {
  saal::dtg::write("UTCToDTG19", ds50Utc, saal::daycount::kMillisecondsPerDay, saal::dtg::kFourDigitYears, dtg,
                   [](const Fields& f, FixedText& text) {
                     const Clock c(f.ticks);
                     text.digits(f.date.year, 4).text(saal::dtg::kMonthNames[f.date.month - 1]).digits(f.date.day, 2);
                     text.digits(c.hour, 2).digits(c.minute, 2).digits(c.second, 2).text(".");
                     text.digits(c.millisecond, 3);
                   });
}

// YYYY/DDD.DDDDDDDD
SAAL_API void UTCToDTG17(double ds50Utc, char dtg[513]) {
  // 1e8 ticks per day give the eight decimal digits of the day fraction, and ticks < 1e8 always
  // fit in those eight digits.
  constexpr int64_t kTicksPerDay = 100'000'000;
  saal::dtg::write("UTCToDTG17", ds50Utc, kTicksPerDay, saal::dtg::kFourDigitYears, dtg,
                   [](const Fields& f, FixedText& text) {
                     text.digits(f.date.year, 4).text("/").digits(f.day_of_year, 3).text(".").digits(f.ticks, 8);
                   });
}

// YYDDDHHMMSS.SSS
SAAL_API void UTCToDTG15(double ds50Utc, char dtg[513]) {
  saal::dtg::write("UTCToDTG15", ds50Utc, saal::daycount::kMillisecondsPerDay, saal::dtg::kTwoDigitYears, dtg,
                   [](const Fields& f, FixedText& text) {
                     const Clock c(f.ticks);
                     // year % 100 is unambiguous here, because write has already limited the year
                     // to 1957-2056.
                     text.digits(f.date.year % 100, 2).digits(f.day_of_year, 3);
                     text.digits(c.hour, 2).digits(c.minute, 2).digits(c.second, 2).text(".");
                     text.digits(c.millisecond, 3);
                   });
}

}  // extern "C"
