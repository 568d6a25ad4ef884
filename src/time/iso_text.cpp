#include "src/time/iso_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/foundation/quoted_text.hpp"

namespace vorantis {
namespace {

// ---- writing -------------------------------------------------------------------------------

// printf's zero padding: the sign comes first and counts in the width.
void append_zero_padded(std::string& out, std::string_view sign, std::string_view digits, std::size_t width) {
  out += sign;
  for (std::size_t n = sign.size() + digits.size(); n < width; ++n) out += '0';
  out += digits;
}

void append_integer(std::string& out, int32_t value, std::size_t width) {
  const int64_t wide = value;
  const uint64_t magnitude = wide < 0 ? static_cast<uint64_t>(-wide) : static_cast<uint64_t>(wide);
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr;
  append_zero_padded(out, wide < 0 ? "-" : "", std::string_view(digits.data(), end - digits.data()), width);
}

// %06.3f: exact rounding of the binary value to three decimals; infinities and NaN are padded with
// blanks, as the C library does (the zero flag does not apply to them).
void append_second(std::string& out, double second) {
  constexpr std::size_t kWidth = 6;
  if (!std::isfinite(second)) {
    std::string word = std::signbit(second) ? "-" : "";
    word += std::isnan(second) ? "nan" : "inf";
    for (std::size_t n = word.size(); n < kWidth; ++n) out += ' ';
    out += word;
    return;
  }
  // The largest double has 309 integer digits.
  std::array<char, 330> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), std::fabs(second), std::chars_format::fixed, 3).ptr;
  append_zero_padded(out, std::signbit(second) ? "-" : "", std::string_view(text.data(), end - text.data()), kWidth);
}

// ---- reading -------------------------------------------------------------------------------

std::vector<std::string_view> split_at_every(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ascii_lower(text[i]) != lower_word[i]) return false;
  return true;
}

// An optional sign, then ASCII digits only; a value outside 32 bits is refused.
std::optional<int32_t> read_int32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr int64_t kMagnitudeLimit = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kMagnitudeLimit) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Whether an unsigned decimal has the form digits [. digits] [e [sign] digits] with at least one
// mantissa digit, and the decimal exponent of its first non-zero digit (none when the mantissa is
// zero), which decides between overflow and underflow when the value leaves the double range.
struct DecimalShape {
  bool valid = false;
  std::optional<int64_t> leading_exponent;
};

DecimalShape decimal_shape(std::string_view text) {
  constexpr int64_t kSaturation = int64_t{1} << 40;
  std::size_t i = 0;
  int64_t integer_digits = 0, significant_integer_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++integer_digits)
    if (significant_integer_digits > 0 || text[i] != '0') ++significant_integer_digits;
  int64_t fraction_digits = 0, leading_fraction_zeros = 0;
  bool fraction_nonzero = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++fraction_digits) {
      if (fraction_nonzero) continue;
      if (text[i] == '0') ++leading_fraction_zeros;
      else fraction_nonzero = true;
    }
  }
  DecimalShape shape;
  if (integer_digits + fraction_digits == 0) return shape;
  int64_t exponent = 0;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return shape;
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return shape;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return shape;
      if (exponent < kSaturation) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  shape.valid = true;
  if (significant_integer_digits > 0) shape.leading_exponent = significant_integer_digits - 1 + exponent;
  else if (fraction_nonzero) shape.leading_exponent = exponent - leading_fraction_zeros - 1;
  return shape;
}

}  // namespace

std::optional<double> read_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  if (equals_ignoring_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  const DecimalShape shape = decimal_shape(text);
  if (!shape.valid) return std::nullopt;
  if (!shape.leading_exponent) return sign * 0.0;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range)
    return sign * (*shape.leading_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return sign * value;
}

namespace {

// A malformed text is the caller's input, not a broken invariant: a ValueError, never an abort.
vb::Error refuse_iso(std::string_view text, std::string_view why) {
  return vb::value_error("Cannot read the ISO 8601 text " + vb::quoted_text(text) + ": " + std::string(why));
}

// The zone offset a time part ends in (+HH:MM, +HHMM or +HH after the time's last digit, or the
// same with '-'), as datetime.isoformat() writes it; empty when there is none.
std::string_view trailing_zone_offset(std::string_view time_part) {
  const std::size_t sign = time_part.find_last_of("+-");
  if (sign == std::string_view::npos || sign == 0 || !is_digit(time_part[sign - 1])) return {};
  const std::string_view offset = time_part.substr(sign);
  const auto digits = [&](std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
      if (!is_digit(offset[i])) return false;
    return true;
  };
  const bool hours = offset.size() == 3 && digits(1, 2);
  const bool hours_minutes = offset.size() == 5 && digits(1, 4);
  const bool hours_colon_minutes = offset.size() == 6 && digits(1, 2) && offset[3] == ':' && digits(4, 2);
  return hours || hours_minutes || hours_colon_minutes ? offset : std::string_view();
}

}  // namespace

std::string time_components_iso_text(const TimeComponents& c) {
  std::string out;
  append_integer(out, c.year, 4);
  out += '-';
  append_integer(out, c.month, 2);
  out += '-';
  append_integer(out, c.day, 2);
  out += 'T';
  append_integer(out, c.hour, 2);
  out += ':';
  append_integer(out, c.minute, 2);
  out += ':';
  append_second(out, c.second);
  return out;
}

vb::Result<TimeComponents> time_components_from_iso(std::string_view text) {
  const std::vector<std::string_view> halves = split_at_every(text, 'T');
  if (halves.size() < 2) return refuse_iso(text, "no 'T' between the date and the time");
  const std::vector<std::string_view> date = split_at_every(halves[0], '-');
  std::string time_text;
  for (char c : halves[1])
    if (c != 'Z') time_text += c;
  const std::vector<std::string_view> time = split_at_every(time_text, ':');

  struct Field {
    const std::vector<std::string_view>& pieces;
    std::size_t index;
    const char* part;
    const char* name;
  };
  const Field integer_fields[] = {{date, 0, "date", "year"},  {date, 1, "date", "month"}, {date, 2, "date", "day"},
                                  {time, 0, "time", "hour"}, {time, 1, "time", "minute"}};
  // Every reading of a time that carries a zone offset breaks on the offset's sign or colon: the
  // offset, not the piece it spoils, is what the caller needs to hear about.
  const std::string_view offset = trailing_zone_offset(halves[1]);
  auto refuse_field = [&](const Field& field, std::string_view why) {
    if (field.part == std::string_view("time") && !offset.empty())
      return refuse_iso(text, "zone offsets such as '" + std::string(offset) +
                                  "' are not understood (give UTC with a trailing Z or none)");
    return refuse_iso(text, why);
  };
  auto missing = [&](const Field& field) {
    return refuse_field(field, std::string("the ") + field.part + " part has no piece at index " +
                                   std::to_string(field.index) + " (the " + field.name + ")");
  };
  // Pieces are taken and read in order, so the first missing or unreadable one is the one named.
  int32_t values[5] = {};
  for (std::size_t k = 0; k < 5; ++k) {
    const Field& field = integer_fields[k];
    if (field.index >= field.pieces.size()) return missing(field);
    const std::string_view p = field.pieces[field.index];
    const std::optional<int32_t> value = read_int32(p);
    if (!value)
      return refuse_field(field, std::string("the ") + field.name + " " + vb::quoted_text(p) + " is not a 32-bit integer");
    values[k] = *value;
  }
  const Field second_field{time, 2, "time", "second"};
  if (second_field.index >= time.size()) return missing(second_field);
  const std::string_view second_text = time[second_field.index];
  const std::optional<double> second = read_float(second_text);
  if (!second) return refuse_field(second_field, "the second " + vb::quoted_text(second_text) + " is not a number");
  return TimeComponents{values[0], values[1], values[2], values[3], values[4], *second};
}

std::string shortest_fixed_decimal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest round-trip digits come from the scientific form, d.ddde[+-]x, which is then
  // written out in positional notation (zeros fill in; no digit beyond the shortest ones).
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific).ptr;
  std::string_view scientific(text.data(), end - text.data());
  std::string out;
  if (scientific.front() == '-') {
    out += '-';
    scientific.remove_prefix(1);
  }
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int point = exponent + 1;  // digits before the decimal point
  const int count = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    out += std::string_view(digits).substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += std::string_view(digits).substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace vorantis
