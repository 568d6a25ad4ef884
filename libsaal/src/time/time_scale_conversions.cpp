// Conversions between the UTC, TAI, TT (ET) and UT1 day counts. They sit in the inner loops of the
// searches, so they read the published table through a lock-free view and never allocate.
#include "saal/TimeFunc.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "time/time_constants_table.hpp"

namespace saal::timescales {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every conversion has the same failure: a day count that is NaN or infinite.
template <class Convert>
double convert(std::string_view function, double day_count, Convert&& body) noexcept {
  return value_call(
      function,
      [&] {
        if (!std::isfinite(day_count)) {
          fail(function, "day count is not finite");
          return kNaN;
        }
        const TableView table = current_table();
        return body(table.get(), day_count);
      },
      [] { return kNaN; });
}

// UTC for a TAI count. Inside an inserted second the iteration swings between the two sides of the
// step, and the answer is the step's own instant (0h UTC of the leap date), whole days in ds50.
double tai_to_utc(const TimeConstantsTable* table, double tai) noexcept {
  constexpr int kMaxSteps = 4;
  double previous = tai;
  double current = tai;
  for (int step = 0; step < kMaxSteps; ++step) {
    previous = current;
    current = tai - tai_minus_utc(table, current) / kSecondsPerDay;
    if (current == previous) return current;
  }
  const double low = std::fmin(previous, current);
  const double step_instant = std::floor(std::fmax(previous, current));
  if (tai_minus_utc(table, previous) != tai_minus_utc(table, current) && step_instant > low) return step_instant;
  return current;
}

}  // namespace
}  // namespace saal::timescales

extern "C" {

using saal::timescales::convert;
using saal::kSecondsPerDay;
using saal::timescales::TimeConstantsTable;

SAAL_API double UTCToTAI(double ds50Utc) {
  return convert("UTCToTAI", ds50Utc, [](const TimeConstantsTable* table, double utc) {
    return utc + saal::timescales::tai_minus_utc(table, utc) / kSecondsPerDay;
  });
}

SAAL_API double UTCToET(double ds50Utc) {
  return convert("UTCToET", ds50Utc, [](const TimeConstantsTable* table, double utc) {
    return utc + (saal::timescales::tai_minus_utc(table, utc) + saal::kTtMinusTaiSeconds) / kSecondsPerDay;
  });
}

SAAL_API double UTCToUT1(double ds50Utc) {
  return convert("UTCToUT1", ds50Utc, [](const TimeConstantsTable* table, double utc) {
    return utc + saal::timescales::ut1_minus_utc(table, utc) / kSecondsPerDay;
  });
}

SAAL_API double TAIToUTC(double ds50Tai) {
  return convert("TAIToUTC", ds50Tai, saal::timescales::tai_to_utc);
}

SAAL_API double TAIToUT1(double ds50Tai) {
  return convert("TAIToUT1", ds50Tai, [](const TimeConstantsTable* table, double tai) {
    const double utc = saal::timescales::tai_to_utc(table, tai);
    const double ut1_minus_tai =
        saal::timescales::ut1_minus_utc(table, utc) - saal::timescales::tai_minus_utc(table, utc);
    return tai + ut1_minus_tai / kSecondsPerDay;
  });
}

}  // extern "C"
