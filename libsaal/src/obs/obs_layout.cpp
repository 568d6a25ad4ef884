/*
 * Turns a parsed B3Observation into three output forms: a 64-double array, per-field text and a
 * CSV line. measurand_slots is the one source for field indices 5-14, so array slot i and field
 * index i always name the same value. Where the card lacks a measurand, the array writes 0.0 and
 * field_text writes an empty string, so only the text form tells a missing value from a real zero.
 */
#include "obs/obs_layout.hpp"

#include "common/last_error.hpp"

namespace saal::obs {
namespace {

// Any character other than U, C or S gives 0.0, so the array cannot tell one unknown
// classification from another.
double classification_code(char c) {
  switch (c) {
    case 'U': return 1.0;
    case 'C': return 2.0;
    case 'S': return 3.0;
    default: return 0.0;
  }
}

// Slots 5-14 in order; empty where the card does not hold the measurand.
std::array<std::optional<double>, 10> measurand_slots(const B3Observation& ob) {
  // Brace-initialising only six entries leaves slots 6-9 empty; the assignments below put the
  // equinox in slot 6 (field 11) and the three sensor-position components in slots 7-9 (fields
  // 12-14).
  std::array<std::optional<double>, 10> slots{ob.elevation, ob.declination, ob.azimuth, ob.right_ascension, ob.range,
                                               ob.range_rate};
  if (ob.equinox) slots[6] = static_cast<double>(*ob.equinox);
  if (ob.sensor_position)
    for (std::size_t i = 0; i < 3; ++i) slots[7 + i] = (*ob.sensor_position)[i];
  return slots;
}

std::string padded(int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// millisecond counts within the minute: 12345 splits into seconds 12 and fraction 345, giving
// ":12.345".
std::string time_text(const B3Observation& ob) {
  return padded(ob.year, 4) + "-" + padded(ob.month, 2) + "-" + padded(ob.day, 2) + "T" + padded(ob.hour, 2) + ":" +
         padded(ob.minute, 2) + ":" + padded(ob.millisecond / 1000, 2) + "." + padded(ob.millisecond % 1000, 3);
}

}  // namespace

std::array<double, 64> observation_array(const B3Observation& ob) {
  std::array<double, 64> out{};
  out[0] = classification_code(ob.classification);
  out[1] = static_cast<double>(ob.satellite);
  out[2] = static_cast<double>(ob.sensor);
  out[3] = ob.ds50;
  out[4] = static_cast<double>(ob.type);
  const auto slots = measurand_slots(ob);
  for (std::size_t i = 0; i < slots.size(); ++i) out[5 + i] = slots[i].value_or(0.0);
  return out;
}

std::optional<std::string> field_text(const B3Observation& ob, int index) {
  switch (index) {
    case 0: return std::string(1, ob.classification);
    case 1: return std::to_string(ob.satellite);
    case 2: return std::to_string(ob.sensor);
    case 3: return shortest(ob.ds50);
    case 4: return std::to_string(ob.type);
    case 11: return ob.equinox ? std::to_string(*ob.equinox) : std::string();
    default: break;
  }
  if (index < 5 || index >= kFieldCount) return std::nullopt;
  const auto value = measurand_slots(ob)[static_cast<std::size_t>(index - 5)];
  return value ? shortest(*value) : std::string();
}

std::string csv_line(const B3Observation& ob) {
  std::string line;
  for (int index = 0; index < kFieldCount; ++index) {
    if (index > 0) line += ',';
    line += index == 3 ? time_text(ob) : *field_text(ob, index);
  }
  return line;
}

}  // namespace saal::obs
