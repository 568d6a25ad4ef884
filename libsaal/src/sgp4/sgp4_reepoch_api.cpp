// Sgp4ReepochTLE: a registered set moved to a new epoch, printed as two TLE lines. The new epoch is
// rounded to what a line can hold first, so the printed set describes the state at its own epoch.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"
#include "saal/Sgp4Prop.h"
#include "saal/TimeFunc.h"
#include "saal/Tle.h"
#include "sgp4/sgp4_entry.hpp"
#include "sgp4/sgp4_output.hpp"

namespace saal {
namespace {

constexpr std::string_view kReepoch = "Sgp4ReepochTLE";
constexpr std::string_view kWriter = "TleGPArrayToLines";

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// t rounded to the 1e-8 day of year a TLE epoch field holds; false (text set) when the year cannot
// be written in two digits.
bool line_epoch(double t, double& rounded) {
  int32_t year = 0;
  double day = std::numeric_limits<double>::quiet_NaN();  // stays NaN when the conversion fails
  UTCToYrDays(t, &year, &day);
  if (!std::isfinite(day)) return fail(kReepoch, "ds50 ", t, " has no calendar date"), false;
  double units = std::round(day * 1.0e8);
  const double days_in_year = is_leap_year(year) ? 366.0 : 365.0;
  int64_t line_year = year;
  if (units >= (days_in_year + 1.0) * 1.0e8) {
    units -= days_in_year * 1.0e8;
    ++line_year;
  }
  if (line_year < 1957 || line_year > 2056)
    return fail(kReepoch, "epoch year ", line_year, " outside 1957..2056"), false;
  rounded = YrDaysToUTC(static_cast<int32_t>(line_year), units / 1.0e8);
  return true;
}

// The writer's reason without its own function name, under this function's name.
int32_t report_writer_failure() {
  std::string_view text = last_error();
  const std::string prefix = std::string(kWriter) + ": ";
  if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return fail(kReepoch, std::string(text));
}

int32_t reepoch(int64_t key, double t, char line1[513], char line2[513]) {
  const Sgp4Store::Ptr entry = Sgp4Store::instance().find(key);
  if (!entry) return fail(kReepoch, "key ", key, " is not initialised");
  if (!std::isfinite(t)) return fail(kReepoch, "ds50 is not finite");
  double epoch = 0.0;
  if (!line_epoch(t, epoch)) return 1;

  PropagationTime time;
  if (!resolve_time(kReepoch, *entry, kDs50Utc, epoch, time)) return 1;
  const sgp4::State state = sgp4::propagate(entry->record, time.tsince);
  if (state.error != sgp4::kOk) return report_sgp4_error(kReepoch, key, state.error, time.ds50);
  double table[64];
  fill_output_table(state, time, table);

  const double eccentricity = table[16];
  const double inclination = table[17];
  double mean_motion = AToN(table[15]);
  if (entry->element_set_type == 0) mean_motion = BrouwerToKozai(eccentricity, inclination, mean_motion);

  // Identity, type and force fields (with the forms of their zero exponents) are carried over; the
  // revolution number is kept as it was.
  double xa[64] = {};
  for (int slot : {sgp4_slot::kSatelliteNumber, sgp4_slot::kFirstDerivative, sgp4_slot::kSecondDerivative,
                   sgp4_slot::kBStar, sgp4_slot::kElementSetType, sgp4_slot::kElementSetNumber,
                   sgp4_slot::kRevolutionNumber, sgp4_slot::kXpBTerm, sgp4_slot::kXpAgom,
                   sgp4_slot::kZeroExponentSign45To52, sgp4_slot::kZeroExponentSign54To61})
    xa[slot] = entry->tle->slot(slot);
  xa[sgp4_slot::kEpoch] = epoch;
  xa[sgp4_slot::kInclination] = inclination;
  xa[sgp4_slot::kRaan] = table[19];
  xa[sgp4_slot::kEccentricity] = eccentricity;
  xa[sgp4_slot::kArgumentOfPerigee] = table[20];
  xa[sgp4_slot::kMeanAnomaly] = table[18];
  xa[sgp4_slot::kMeanMotion] = mean_motion;

  const std::string xs = entry->tle->classification + std::string(entry->tle->designator());
  if (TleGPArrayToLines(xa, xs.c_str(), line1, line2) != 0) return report_writer_failure();
  return 0;
}

}  // namespace
}  // namespace saal

extern "C" SAAL_API int32_t Sgp4ReepochTLE(int64_t key, double ds50Utc, char line1[513], char line2[513]) {
  const int32_t status =
      saal::status_call(saal::kReepoch, [&]() -> int32_t { return saal::reepoch(key, ds50Utc, line1, line2); });
  if (status != 0) {
    saal::copy_text_out(line1, "");
    saal::copy_text_out(line2, "");
  }
  return status;
}
