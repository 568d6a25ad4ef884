// Splitting a UTC day count into a whole day and a rounded time of day, for the calendar and
// date-time-group writers. Rounding happens before the split, so a carry moves into the date.
#pragma once

#include <cmath>
#include <cstdint>

#include "time/calendar.hpp"

namespace saal::daycount {

struct DayAndTicks {
  int64_t day;    // ds50 whole day (its 0h)
  int64_t ticks;  // time of day in units of 1/ticks_per_day, [0, ticks_per_day)
};

// Whether a day count can go through split(): finite and within the calendar's integer range.
inline bool splittable(double ds50) noexcept {
  return std::isfinite(ds50) && std::fabs(ds50) <= calendar::kMaxConvertibleDays;
}

// Rounds the time of day to the nearest tick (half away from zero) and carries a full day.
// Requires splittable(ds50).
inline DayAndTicks split(double ds50, int64_t ticks_per_day) noexcept {
  const double whole = std::floor(ds50);
  DayAndTicks out{static_cast<int64_t>(whole), std::llround((ds50 - whole) * static_cast<double>(ticks_per_day))};
  if (out.ticks >= ticks_per_day) {
    out.day += 1;
    out.ticks -= ticks_per_day;
  }
  return out;
}

inline constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;
inline constexpr int64_t kMillisecondsPerDay = 86'400'000;

}  // namespace saal::daycount
