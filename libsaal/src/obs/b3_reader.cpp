/*
 * Parses one 80-column B3 observation card into a B3Observation or into a reason for refusing it.
 * The card loses its line end, is checked for printable ASCII, and is padded to 80 columns. Fields
 * are then read by fixed column ranges: identity and time first, then the observation type. The
 * type's Measurands decide which later fields are required, optional or ignored. Every helper
 * reports a bad field by throwing Refused, which only `read_b3_card` catches and turns into a
 * result that carries the reason.
 */
#include "obs/b3_reader.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "time/calendar.hpp"
#include "tle/tle_line_codes.hpp"

namespace saal::obs {
namespace {

constexpr std::size_t kColumns = 80;

// A field by its first and last column (1-based, inclusive), named as the refusals name it.
struct Field {
  int first;
  int last;
  const char* name;
};

constexpr Field kClassification{1, 1, "classification"};
constexpr Field kSatellite{2, 6, "satellite number"};
constexpr Field kSensor{7, 9, "sensor number"};
constexpr Field kYear{10, 11, "year"};
constexpr Field kDayOfYear{12, 14, "day of year"};
constexpr Field kHour{15, 16, "hour"};
constexpr Field kMinute{17, 18, "minute"};
constexpr Field kSeconds{19, 23, "seconds"};
constexpr Field kElevation{24, 29, "elevation"};
// Declination shares elevation's columns, and right ascension shares azimuth's. The observation
// type decides which reading applies.
constexpr Field kDeclination{24, 29, "declination"};
constexpr Field kAzimuth{31, 37, "azimuth"};
constexpr Field kRightAscension{31, 37, "right ascension"};
constexpr Field kRange{39, 46, "range"};
constexpr Field kRangeRate{48, 54, "range rate"};
// The sensor x field overlaps the range-rate columns. Only the types with a sensor position read
// it, and those types read no range rate.
constexpr std::array<Field, 3> kSensorPosition{{{47, 55, "sensor x"}, {56, 64, "sensor y"}, {65, 73, "sensor z"}}};
constexpr Field kType{75, 75, "observation type"};
constexpr Field kEquinox{76, 76, "equinox code"};

std::string columns_text(int first, int last) {
  if (first == last) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(last);
}

// A refusal in flight; caught once, in read_b3_card.
struct Refused {
  std::string reason;
};

[[noreturn]] void refuse(std::string what, int first, int last) {
  // For example, "B3 bad year '9X' (columns 10-11)".
  throw Refused{"B3 " + what + " (" + columns_text(first, last) + ")"};
}

// What each observation type measures; columns a type does not use are never read.
struct Measurands {
  bool elevation_azimuth = false;
  bool declination_right_ascension = false;
  bool range = false;
  bool range_if_given = false;  // types 8 and 9: read when columns 39-46 are not blank
  bool range_rate = false;
  bool sensor_position = false;
};

Measurands measurands_of(int type) {
  switch (type) {
    case 0: return {.range_rate = true};
    case 1: return {.elevation_azimuth = true};
    case 2: return {.elevation_azimuth = true, .range = true};
    case 3:
    case 4: return {.elevation_azimuth = true, .range = true, .range_rate = true};
    case 5: return {.declination_right_ascension = true};
    case 6: return {.range = true};
    case 8: return {.elevation_azimuth = true, .range_if_given = true, .sensor_position = true};
    // `observation_type` refuses 7 and every non-digit, so only type 9 reaches the default.
    default: return {.declination_right_ascension = true, .range_if_given = true, .sensor_position = true};
  }
}

// Empty text, or any blank or sign, gives nullopt. Fields are at most nine columns wide, so the
// value cannot overflow.
std::optional<int64_t> all_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string_view without_leading_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// A zoned-decimal overpunch: '{' and A-I are +0..+9, '}' and J-R are -0..-9.
struct Overpunch {
  int digit;
  bool negative;
};

// For example, 'C' is +3 and 'L' is −3.
std::optional<Overpunch> overpunch(char c) {
  if (c == '{') return Overpunch{0, false};
  if (c == '}') return Overpunch{0, true};
  if (c >= 'A' && c <= 'I') return Overpunch{c - 'A' + 1, false};
  if (c >= 'J' && c <= 'R') return Overpunch{c - 'J' + 1, true};
  return std::nullopt;
}

class Card {
 public:
  explicit Card(std::string columns) : columns_(std::move(columns)) {}

  // Every Field lies within columns 1-80 and the card is always padded to 80, so the substring
  // never runs past the end.
  std::string_view text(const Field& f) const {
    return std::string_view(columns_).substr(static_cast<std::size_t>(f.first - 1),
                                             static_cast<std::size_t>(f.last - f.first + 1));
  }
  char column(int c) const { return columns_[static_cast<std::size_t>(c - 1)]; }
  bool blank(const Field& f) const { return text(f).find_first_not_of(' ') == std::string_view::npos; }

  [[noreturn]] void bad(const Field& f) const {
    refuse(std::string("bad ") + f.name + " '" + std::string(text(f)) + "'", f.first, f.last);
  }
  [[noreturn]] void out_of_range(const Field& f) const {
    refuse(std::string(f.name) + " out of range '" + std::string(text(f)) + "'", f.first, f.last);
  }
  void require(const Field& f, int type) const {
    if (blank(f)) refuse(std::string("missing ") + f.name + " for type " + std::to_string(type), f.first, f.last);
  }

  // The whole field must be digits, with no blanks.
  int64_t digits(const Field& f) const {
    const auto value = all_digits(text(f));
    if (!value) bad(f);
    return *value;
  }
  int64_t digits_in(const Field& f, int64_t low, int64_t high) const {
    const int64_t value = digits(f);
    if (value < low || value > high) out_of_range(f);
    return value;
  }
  // Digits with leading blanks (at least one digit).
  int64_t right_justified(const Field& f) const {
    const auto value = all_digits(without_leading_blanks(text(f)));
    if (!value) bad(f);
    return *value;
  }

 private:
  std::string columns_;
};

// Drops the line end, checks the characters and pads to 80 columns.
Card columns_of(std::string_view card) {
  // Strips LF, then CR, so both "\n" and "\r\n" endings are removed.
  if (!card.empty() && card.back() == '\n') card.remove_suffix(1);
  if (!card.empty() && card.back() == '\r') card.remove_suffix(1);
  for (std::size_t i = 0; i < card.size(); ++i) {
    const auto byte = static_cast<unsigned char>(card[i]);
    if (byte < 0x20 || byte > 0x7E) refuse("not printable ASCII", static_cast<int>(i + 1), static_cast<int>(i + 1));
  }
  // Trailing blanks are dropped before the length check, so blanks past column 80 are accepted.
  const auto last = card.find_last_not_of(' ');
  card = last == std::string_view::npos ? std::string_view() : card.substr(0, last + 1);
  if (card.size() > kColumns) refuse("longer than 80 columns", static_cast<int>(kColumns + 1), static_cast<int>(card.size()));
  std::string columns(card);
  columns.resize(kColumns, ' ');
  return Card(std::move(columns));
}

// Five digits with leading blanks, or an Alpha-5 letter in the first column before four digits.
int64_t satellite_number(const Card& card) {
  const std::string_view text = card.text(kSatellite);
  // An Alpha-5 number is the letter's value times 10000 plus the four digits that follow.
  if (const auto letter = tle_codes::alpha5_letter_value(text[0])) {
    const auto rest = all_digits(text.substr(1));
    if (!rest) card.bad(kSatellite);
    return *letter * 10000 + *rest;
  }
  return card.right_justified(kSatellite);
}

// EE.EEEE with its sign written one of four ways: six digits (positive); '-' and five digits;
// five digits and a trailing overpunch; a leading overpunch and five digits.
double signed_angle(const Card& card, const Field& f) {
  const std::string_view text = card.text(f);
  int64_t n = 0;
  bool negative = false;
  // Examples for the six columns: "123456" gives 12.3456, "-12345" gives −1.2345, "12345J" gives
  // −12.3451, and "J12345" gives −11.2345. The last branch reuses `rest` from the second
  // condition, whose scope extends into the later branches.
  if (const auto all = all_digits(text)) {
    n = *all;
  } else if (const auto rest = all_digits(text.substr(1)); rest && text[0] == '-') {
    n = *rest;
    negative = true;
  } else if (const auto mark = overpunch(text[5]); mark && all_digits(text.substr(0, 5))) {
    n = *all_digits(text.substr(0, 5)) * 10 + mark->digit;
    negative = mark->negative;
  } else if (const auto lead = overpunch(text[0]); lead && rest) {
    n = lead->digit * 100000 + *rest;
    negative = lead->negative;
  } else {
    card.bad(f);
  }
  const double magnitude = static_cast<double>(n) / 1e4;
  // Values above 90 degrees are refused; 90.0000 itself is accepted.
  if (magnitude > 90.0) card.out_of_range(f);
  return negative ? -magnitude : magnitude;
}

double azimuth(const Card& card) {
  const double value = static_cast<double>(card.digits(kAzimuth)) / 1e4;
  // The negated test refuses 360.0000 and above. Seven digits allow values up to 999.9999.
  if (!(value < 360.0)) card.out_of_range(kAzimuth);
  return value;
}

// HHMMSSs (hours of right ascension), in degrees: 15 times the tenths of a second over 36000.
double right_ascension(const Card& card) {
  const int64_t n = card.digits(kRightAscension);
  // For example, "1230455" is 12 h 30 m 45.5 s. That is 450455 tenths, and 15 × 450455 / 36000
  // gives 187.6896 degrees.
  const int64_t hours = n / 100000, minutes = n / 1000 % 100, tenths_of_seconds = n % 1000;
  if (hours >= 24 || minutes >= 60 || tenths_of_seconds >= 600) card.out_of_range(kRightAscension);
  const int64_t tenths = (hours * 3600 + minutes * 60) * 10 + tenths_of_seconds;
  return static_cast<double>(15 * tenths) / 36000.0;
}

// RR.RRRRR times ten to the digit in column 46 (blank for 0); one rounding either way.
double range(const Card& card) {
  const std::string_view text = card.text(kRange);
  const auto mantissa = all_digits(text.substr(0, 7));
  const char e = text[7];
  if (!mantissa || !(e == ' ' || (e >= '0' && e <= '9'))) card.bad(kRange);
  const int exponent = e == ' ' ? 0 : e - '0';
  constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5};
  const auto n = static_cast<double>(*mantissa);
  // For example, mantissa 1234567 with exponent 2 is divided by 1e3, giving 1234.567 km. Exponents
  // 5 to 9 multiply by 1e0 to 1e4 instead. Either way there is a single operation with an exact
  // power of ten.
  return exponent >= 5 ? n * kPowers[exponent - 5] : n / kPowers[5 - exponent];
}

// XX.XXXXX km/s, or '-' and X.XXXXX.
double range_rate(const Card& card) {
  const std::string_view text = card.text(kRangeRate);
  // For example, "1234567" gives 12.34567 and "-123456" gives −1.23456.
  if (const auto all = all_digits(text)) return static_cast<double>(*all) / 1e5;
  const auto rest = all_digits(text.substr(1));
  if (text[0] != '-' || !rest) card.bad(kRangeRate);
  return -(static_cast<double>(*rest) / 1e5);
}

// Metres, right-justified with an optional '-', as km.
double sensor_coordinate(const Card& card, const Field& f) {
  std::string_view text = without_leading_blanks(card.text(f));
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto n = all_digits(text);
  if (!n) card.bad(f);
  // For example, " -1234567" gives −1234.567 km. A blank between the sign and the digits is
  // refused.
  const double km = static_cast<double>(*n) / 1e3;
  return negative ? -km : km;
}

int32_t observation_type(const Card& card) {
  const char c = card.column(kType.first);
  // Refused with its own message, ahead of the general digit test.
  if (c == '7') refuse("observation type 7 is not defined", kType.first, kType.last);
  if (c < '0' || c > '9') card.bad(kType);
  return c - '0';
}

void read_time(const Card& card, B3Observation& ob) {
  const int64_t yy = card.digits(kYear);
  // A two-digit year from 00 to 50 means 2000-2050; one from 51 to 99 means 1951-1999.
  ob.year = static_cast<int32_t>(yy <= 50 ? 2000 + yy : 1900 + yy);
  const int64_t day_of_year = card.digits_in(kDayOfYear, 1, calendar::days_in_year(ob.year));
  ob.hour = static_cast<int32_t>(card.digits_in(kHour, 0, 23));
  ob.minute = static_cast<int32_t>(card.digits_in(kMinute, 0, 59));
  // The seconds columns give milliseconds of the minute, so "12345" is 12.345 s.
  ob.millisecond = static_cast<int32_t>(card.digits_in(kSeconds, 0, 59999));
  const int64_t day = calendar::ds50_year_start(ob.year) + day_of_year;
  const calendar::Date date = calendar::date_of_ds50_day(day);
  ob.month = date.month;
  ob.day = date.day;
  // At most 86,399,999, which fits in int32 arithmetic.
  const int64_t ms_of_day = (ob.hour * 60 + ob.minute) * 60000 + ob.millisecond;
  ob.ds50 = static_cast<double>(day) + static_cast<double>(ms_of_day) / 86400000.0;
}

B3Observation read_card(std::string_view text) {
  const Card card = columns_of(text);
  B3Observation ob;
  // Any printable character but the one that separates the CSV form's fields: a comma there would
  // turn its fifteen fields into sixteen.
  if (card.column(1) == ',') card.bad(kClassification);
  ob.classification = card.column(1);
  ob.satellite = satellite_number(card);
  ob.sensor = static_cast<int32_t>(card.right_justified(kSensor));
  read_time(card, ob);
  ob.type = observation_type(card);

  const Measurands m = measurands_of(ob.type);
  if (m.elevation_azimuth) {
    card.require(kElevation, ob.type);
    ob.elevation = signed_angle(card, kElevation);
    card.require(kAzimuth, ob.type);
    ob.azimuth = azimuth(card);
  }
  if (m.declination_right_ascension) {
    card.require(kDeclination, ob.type);
    ob.declination = signed_angle(card, kDeclination);
    card.require(kRightAscension, ob.type);
    ob.right_ascension = right_ascension(card);
  }
  if (m.range) card.require(kRange, ob.type);
  // Types that require a range were checked just above. Types 8 and 9 read a range only when its
  // columns hold something.
  if (m.range || (m.range_if_given && !card.blank(kRange))) ob.range = range(card);
  if (m.range_rate) {
    card.require(kRangeRate, ob.type);
    ob.range_rate = range_rate(card);
  }
  if (m.sensor_position) {
    std::array<double, 3> position{};
    for (std::size_t i = 0; i < 3; ++i) {
      card.require(kSensorPosition[i], ob.type);
      position[i] = sensor_coordinate(card, kSensorPosition[i]);
    }
    ob.sensor_position = position;
  }
  // Read after all other fields, so an earlier bad field is reported first.
  if (m.declination_right_ascension) {
    const char code = card.column(kEquinox.first);
    if (code != '1' && code != '2')
      refuse(std::string("unknown equinox code '") + code + "'", kEquinox.first, kEquinox.last);
    ob.equinox = code - '0';
  }
  return ob;
}

}  // namespace

B3Reading read_b3_card(std::string_view card) {
  try {
    // Success carries an empty reason.
    return {read_card(card), {}};
  } catch (Refused& refused) {
    return {std::nullopt, std::move(refused.reason)};
  }
}

}  // namespace saal::obs
