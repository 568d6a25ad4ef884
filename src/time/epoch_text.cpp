/*
 * Converts epochs to and from text and calendar fields by passing the day count directly to
 * libsaal's UTC routines. The time system label travels along unchanged and never shifts the
 * count. The readers refuse NUL bytes first; ISO text goes through time_components_from_iso and
 * then TimeComps2ToUTC, and the writers fill a libsaal text buffer.
 */
#include "src/time/epoch_text.hpp"

#include <charconv>

#include "saal/TimeFunc.h"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/saal/get_set_string/text_argument.hpp"
#include "src/time/iso_text.hpp"

namespace vorantis {
namespace {

// Calendar fields to libsaal's UTC day count; both the ISO reader and epoch_from_time_components
// go through it, so they give the same count for the same fields.
double count_of(const TimeComponents& c) { return TimeComps2ToUTC(c.year, c.month, c.day, c.hour, c.minute, c.second); }

// One instantiation per libsaal DTG writer, used by the four epoch_to_dtg functions below.
template <void (*Write)(double, char*)>
std::string dtg_text(const Epoch& epoch) {
  SaalTextBuffer buffer;
  Write(epoch.days_since_1950, buffer.data());
  return saal_string_to_string(buffer);
}

}  // namespace

vb::Result<Epoch> epoch_from_iso(std::string iso, TimeSystem time_system) {
  // Checked before parsing, so a NUL byte is refused instead of being read as part of the text.
  if (auto refused = refuse_nul_byte(iso, "iso"); !refused.ok()) return std::move(refused).error();
  vb::Result<TimeComponents> components = time_components_from_iso(iso);
  if (!components.ok()) return std::move(components).error();
  return Epoch{count_of(components.value()), time_system};
}

vb::Result<Epoch> epoch_from_dtg(std::string dtg, TimeSystem time_system) {
  // The text goes to libsaal as a C string, where a NUL byte would end it early.
  if (auto refused = refuse_nul_byte(dtg, "dtg"); !refused.ok()) return std::move(refused).error();
  const SaalTextBuffer buffer(dtg);
  // DTGToUTC's result is taken as it is, so an unreadable text gives a NaN count rather than an
  // error.
  return Epoch{DTGToUTC(buffer.c_str()), time_system};
}

Epoch epoch_from_time_components(TimeComponents components, TimeSystem time_system) {
  return Epoch{count_of(components), time_system};
}

std::string epoch_to_dtg_20(const Epoch& epoch) { return dtg_text<&UTCToDTG20>(epoch); }
std::string epoch_to_dtg_19(const Epoch& epoch) { return dtg_text<&UTCToDTG19>(epoch); }
std::string epoch_to_dtg_17(const Epoch& epoch) { return dtg_text<&UTCToDTG17>(epoch); }
std::string epoch_to_dtg_15(const Epoch& epoch) { return dtg_text<&UTCToDTG15>(epoch); }

TimeComponents epoch_to_time_components(const Epoch& epoch) {
  TimeComponents c{};
  UTCToTimeComps2(epoch.days_since_1950, &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second);
  return c;
}

std::string epoch_iso_text(const Epoch& epoch) { return time_components_iso_text(epoch_to_time_components(epoch)); }

std::string epoch_message_text(const Epoch& epoch) {
  TimeComponents c{};  // month 0 stays when libsaal leaves the outputs untouched
  UTCToTimeComps2(epoch.days_since_1950, &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second);
  // No calendar has month 0, so a nonzero month shows libsaal filled the fields.
  if (c.month != 0) return time_components_iso_text(c);
  char text[32];
  // The shortest form of any double fits in 32 characters; a NaN count gives "day count nan".
  const auto written = std::to_chars(text, text + sizeof text, epoch.days_since_1950);
  return "day count " + std::string(text, written.ptr);
}

double epoch_day_of_year(const Epoch& epoch) {
  int32_t year = 0;
  double day = 0.0;
  // The year is read but not used; `day` stays 0 if libsaal refuses the count.
  UTCToYrDays(epoch.days_since_1950, &year, &day);
  return day;
}

}  // namespace vorantis
