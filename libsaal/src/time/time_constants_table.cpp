#include "time/time_constants_table.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "time/builtin_leap_seconds.hpp"

namespace saal::timescales {
namespace {

// The last row whose date is <= t, or rows.end() when t is before the first one. t is not NaN.
template <class Row>
typename std::vector<Row>::const_iterator row_at_or_before(const std::vector<Row>& rows, double t) {
  auto after = std::upper_bound(rows.begin(), rows.end(), t, [](double value, const Row& row) { return value < row.ds50; });
  return after == rows.begin() ? rows.end() : std::prev(after);
}

// Linear in t between rows i and i + 1.
double between(double t, const Ut1Row& a, const Ut1Row& b, double Ut1Row::*field) {
  const double weight = (t - a.ds50) / (b.ds50 - a.ds50);
  return a.*field + (b.*field - a.*field) * weight;
}

}  // namespace

TableView current_table() { return Published<TimeConstantsTable>::instance().view(); }

bool table_loaded() noexcept { return Published<TimeConstantsTable>::instance().has_value(); }

void publish_table(std::unique_ptr<const TimeConstantsTable> table) {
  Published<TimeConstantsTable>::instance().publish(std::move(table));
}

double tai_minus_utc(const TimeConstantsTable* table, double t) noexcept {
  if (std::isnan(t)) return t;
  if (table != nullptr && !table->leaps.empty()) {
    auto row = row_at_or_before(table->leaps, t);
    if (row != table->leaps.end()) return row->tai_minus_utc;
  }
  return builtin_tai_minus_utc(t);
}

double ut1_minus_utc(const TimeConstantsTable* table, double t) noexcept {
  if (std::isnan(t)) return t;
  if (table == nullptr || table->ut1.empty()) return 0.0;
  const std::vector<Ut1Row>& rows = table->ut1;
  if (t <= rows.front().ds50) return rows.front().ut1_minus_utc;
  if (t >= rows.back().ds50) return rows.back().ut1_minus_utc;
  auto row = row_at_or_before(rows, t);
  // UT1 - TAI is the smooth quantity; adding TAI - UTC back puts any leap step at its own instant.
  return between(t, *row, *std::next(row), &Ut1Row::ut1_minus_tai) + tai_minus_utc(table, t);
}

void polar_motion(const TimeConstantsTable* table, double t, double& xp, double& yp) noexcept {
  if (std::isnan(t)) {
    xp = yp = t;
    return;
  }
  xp = yp = 0.0;
  if (table == nullptr || table->ut1.empty()) return;
  const std::vector<Ut1Row>& rows = table->ut1;
  if (t <= rows.front().ds50 || t >= rows.back().ds50) {
    const Ut1Row& end = t <= rows.front().ds50 ? rows.front() : rows.back();
    xp = end.xp_arcsec;
    yp = end.yp_arcsec;
    return;
  }
  auto row = row_at_or_before(rows, t);
  xp = between(t, *row, *std::next(row), &Ut1Row::xp_arcsec);
  yp = between(t, *row, *std::next(row), &Ut1Row::yp_arcsec);
}

}  // namespace saal::timescales
