#include "time/builtin_leap_seconds.hpp"

#include <erfa.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "time/calendar.hpp"

namespace saal::timescales {
namespace {

struct Step {
  double ds50;
  double tai_minus_utc;
};

// From 1972 on, TAI - UTC changes only by whole steps at the start of a month, so ERFA's table is
// read once into a sorted step list and the hot path is a binary search without calendar work.
struct StepTable {
  std::vector<Step> steps;
};

constexpr int kFirstStepYear = 1972;
constexpr int kLastProbedYear = 2999;
constexpr double kDs50Of1960 = 3653.0;

std::once_flag g_build_once;
std::atomic<const StepTable*> g_steps{nullptr};

double erfa_tai_minus_utc(int64_t year, int month, int day, double day_fraction) {
  double delta = 0.0;
  // Status 1 ("dubious year") is normal after the table's release year; negative values would mean
  // a malformed date, which the callers never pass.
  const int status = eraDat(static_cast<int>(year), month, day, day_fraction, &delta);
  return status >= 0 ? delta : 0.0;
}

// ERFA builds its table on the first eraDat call, so that call must not race with another.
void build_steps() {
  auto* table = new StepTable;
  for (int year = kFirstStepYear; year <= kLastProbedYear; ++year) {
    for (int month = 1; month <= 12; ++month) {
      const double delta = erfa_tai_minus_utc(year, month, 1, 0.0);
      if (table->steps.empty() || table->steps.back().tai_minus_utc != delta)
        table->steps.push_back({static_cast<double>(calendar::ds50_day(year, month, 1)), delta});
    }
  }
  g_steps.store(table, std::memory_order_release);
}

const StepTable& steps() {
  const StepTable* table = g_steps.load(std::memory_order_acquire);
  if (table != nullptr) return *table;
  std::call_once(g_build_once, build_steps);
  return *g_steps.load(std::memory_order_acquire);
}

// Builds the table while the library loads, before any caller thread can reach ERFA.
[[maybe_unused]] const bool g_built_at_load = (steps(), true);

}  // namespace

double builtin_tai_minus_utc(double t) noexcept {
  if (std::isnan(t)) return t;
  if (t < kDs50Of1960) return 0.0;
  const std::vector<Step>& table = steps().steps;
  if (t >= table.front().ds50) {
    auto after = std::upper_bound(table.begin(), table.end(), t,
                                  [](double value, const Step& step) { return value < step.ds50; });
    return std::prev(after)->tai_minus_utc;
  }
  // 1960-1971: the offset drifts within the day, so ERFA needs the calendar date and its fraction.
  const double whole_day = std::floor(t);
  const calendar::Date date = calendar::date_of_ds50_day(static_cast<int64_t>(whole_day));
  return erfa_tai_minus_utc(date.year, date.month, date.day, t - whole_day);
}

}  // namespace saal::timescales
