// The time-constants table read from a file: LEAP steps and UT1 rows, published whole for readers.
#pragma once

#include <memory>
#include <vector>

#include "common/published.hpp"

namespace saal::timescales {

struct LeapRow {
  double ds50;           // 0h UTC of the row's date
  double tai_minus_utc;  // seconds, from ds50 on
};

struct Ut1Row {
  double ds50;           // 0h UTC of the row's date
  double ut1_minus_utc;  // seconds, as the file gives it
  double ut1_minus_tai;  // seconds: the quantity interpolated between rows, free of leap steps
  double xp_arcsec;      // 0 when the file's UT1 rows carry no polar motion
  double yp_arcsec;
};

struct TimeConstantsTable {
  std::vector<LeapRow> leaps;  // dates strictly increasing
  std::vector<Ut1Row> ut1;     // dates strictly increasing
};

// The table of the last successful load (null before any), held for as long as the view lives.
using TableView = Published<TimeConstantsTable>::View;
TableView current_table();
bool table_loaded() noexcept;
// Makes `table` current; the one it replaces is freed once no view holds it.
void publish_table(std::unique_ptr<const TimeConstantsTable> table);

// TAI - UTC (s) at UTC t: the table's LEAP rows from their first date on, else the built-in value.
double tai_minus_utc(const TimeConstantsTable* table, double ds50_utc) noexcept;
// UT1 - UTC (s) at UTC t, 0 without a table or UT1 rows.
double ut1_minus_utc(const TimeConstantsTable* table, double ds50_utc) noexcept;
// Polar motion (arcsec) at UTC t, 0 without a table or UT1 rows.
void polar_motion(const TimeConstantsTable* table, double ds50_utc, double& xp, double& yp) noexcept;

}  // namespace saal::timescales
