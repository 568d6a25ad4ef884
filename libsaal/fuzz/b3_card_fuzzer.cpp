// One B3 observation card read by libsaal. A card that reads gives the same observation through
// every door: its CSV line (ObsB3ToCsv) parses back field for field to the numbers the store
// hands out (ObsDataToArray, ObsGetField), the time text gives the stored day count, and each
// measurand is present exactly when the card's type carries it. A refused card is refused by all.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "obs/b3_reader.hpp"
#include "saal/DllMain.h"
#include "saal/Obs.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

double number(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  check(ec == std::errc() && end == text.data() + text.size());
  return value;
}

// Days from 1950-01-01 (day 1.0 of the count) of a proleptic Gregorian date.
int64_t ds50_day(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t days_since_1970 = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days_since_1970 + 7305 + 1;
}

// YYYY-MM-DDTHH:MM:SS.sss as the day count the card gives.
double time_text_ds50(std::string_view t) {
  check(t.size() == 23 && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' && t[16] == ':' && t[19] == '.');
  const auto part = [&](std::size_t at, std::size_t n) { return static_cast<int64_t>(number(t.substr(at, n))); };
  const int64_t month = part(5, 2), day = part(8, 2), hour = part(11, 2), minute = part(14, 2);
  const int64_t ms = part(17, 2) * 1000 + part(20, 3);
  check(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && ms <= 59999);
  const int64_t ms_of_day = (hour * 60 + minute) * 60000 + ms;
  return static_cast<double>(ds50_day(part(0, 4), month, day)) + static_cast<double>(ms_of_day) / 86400000.0;
}

// Which of the slots 5-14 a type holds (range of types 8 and 9 only when the card gives it).
bool holds(int type, int slot, bool range_given) {
  const bool el_az = (type >= 1 && type <= 4) || type == 8, ra_dec = type == 5 || type == 9;
  switch (slot) {
    case 5: case 7: return el_az;
    case 6: case 8: case 11: return ra_dec;
    case 9: return type == 2 || type == 3 || type == 4 || type == 6 || ((type == 8 || type == 9) && range_given);
    case 10: return type == 0 || type == 3 || type == 4;
    default: return type == 8 || type == 9;  // 12-14, the sensor position
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool direct_memory = SetAllKeyMode(1) == 0;  // the same card may come twice
  check(direct_memory);
  const std::string card(reinterpret_cast<const char*>(data), size);
  if (card.find('\0') != std::string::npos) return 0;  // the C entry points take NUL-ended text
  const saal::obs::B3Reading reading = saal::obs::read_b3_card(card);
  char csv[513];
  const int32_t status = ObsB3ToCsv(card.c_str(), csv);
  const int64_t before = DiagGetLiveKeyCount(4);
  const int64_t key = ObsAddFrB3Card(card.c_str());
  check((status == 0) == reading.observation.has_value() && (key > 0) == reading.observation.has_value());
  if (!reading.observation) {
    check(csv[0] == '\0' && DiagGetLiveKeyCount(4) == before);
    return 0;
  }
  const saal::obs::B3Observation& ob = *reading.observation;
  double slots[64];
  check(ObsDataToArray(key, slots) == 0);

  const std::string_view line(csv);
  const std::vector<std::string_view> fields = split(line);
  check(fields.size() == 15);
  // The classification is column 1 as written, a blank too; no other field holds a blank.
  check(fields[0].size() == 1 && fields[0][0] == card[0]);
  check(line.substr(1).find_first_of(" \r\n") == std::string_view::npos);
  for (int i : {1, 2, 4}) check(number(fields[i]) == slots[i]);
  check(time_text_ds50(fields[3]) == slots[3] && slots[3] == ob.ds50);
  const int type = static_cast<int>(slots[4]);
  check(type >= 0 && type <= 9 && type != 7);
  for (int i = 5; i < 15; ++i) {
    char text[513];
    check(ObsGetField(key, i, text) == 0 && fields[i] == text);  // the store's field is the CSV's
    if (!holds(type, i, ob.range.has_value())) {
      check(fields[i].empty() && slots[i] == 0.0);
      continue;
    }
    check(!fields[i].empty() && number(fields[i]) == slots[i]);  // shortest text, exact value
  }
  if (holds(type, 5, false)) check(slots[5] >= -90.0 && slots[5] <= 90.0 && slots[7] >= 0.0 && slots[7] < 360.0);
  if (holds(type, 6, false)) check(slots[6] >= -90.0 && slots[6] <= 90.0 && slots[8] >= 0.0 && slots[8] < 360.0);
  if (holds(type, 11, false)) check(slots[11] == 1.0 || slots[11] == 2.0);
  for (int i = 15; i < 64; ++i) check(slots[i] == 0.0);

  // One line end more reads the same card (the reader drops one).
  if (card.empty() || card.back() != '\n') {
    char again[513];
    check(ObsB3ToCsv((card + "\n").c_str(), again) == 0 && line == again);
  }
  check(ObsRemove(key) == 0 && DiagGetLiveKeyCount(4) == before);
  return 0;
}
