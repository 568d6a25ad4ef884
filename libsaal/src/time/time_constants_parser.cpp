/*
 * Parses the text of a time-constants file into a TimeConstantsTable of LEAP rows (a date and one
 * number) and UT1 rows (a date and one or three numbers), refusing the whole text at the first bad
 * line. Parser::run cuts the text at newlines, drops a trailing carriage return and passes each
 * line to read_line. read_line checks UTF-8, strips a '#' comment, splits the line on blanks and
 * dispatches on the first field. Dates must strictly increase within each row kind, and all UT1
 * rows must carry the same number of values. Only after every line is read does run fill each UT1
 * row's ut1_minus_tai through tai_minus_utc, because a LEAP row may follow the UT1 rows it
 * governs.
 */
#include "time/time_constants_parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/last_error.hpp"
#include "time/calendar.hpp"

namespace saal::timescales {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    int length;
    // lo and hi narrow the second byte only: E0 refuses overlong three-byte forms, ED refuses
    // surrogates, F0 refuses overlong four-byte forms and F4 refuses anything above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      // Lead bytes C0 and C1 (overlong), F5 and above, and stray continuation bytes are all
      // refused.
      return false;
    }
    // A sequence cut short by the end of the line is refused.
    if (i + length > s.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// Runs of spaces and tabs separate fields, and a blank line gives no fields.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// YYYY-MM-DD naming a real proleptic Gregorian date; the ds50 count of its 0h.
std::optional<double> read_date(std::string_view text) {
  // Exactly ten characters. The date must exist: "2017-02-29" is refused, and "2017-01-01" gives
  // 24473.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(text[i])) return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  if (month < 1 || month > 12 || day < 1 || day > calendar::days_in_month(year, month)) return std::nullopt;
  return static_cast<double>(calendar::ds50_day(year, month, day));
}

// Optional sign, digits, optional point and fraction, optional exponent; finite.
std::optional<double> read_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t integer_start = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  // At least one integer digit is needed, so ".5" is refused while "5." is accepted.
  if (i == integer_start) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    // An exponent marker needs digits, so "1e" and "1e+" are refused.
    if (i == exponent_start) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading '+'.
  const std::string_view unsigned_or_minus = text[0] == '+' ? text.substr(1) : text;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(unsigned_or_minus.data(), unsigned_or_minus.data() + unsigned_or_minus.size(), value);
  // A value out of double range, such as "1e400", fails in from_chars or the finiteness test and
  // is refused.
  if (ec != std::errc() || end != unsigned_or_minus.data() + unsigned_or_minus.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

class Parser {
 public:
  // table_ points into the table owned here until the table is moved out on success.
  ParsedTimeConstants run(std::string_view text) {
    auto table = std::make_unique<TimeConstantsTable>();
    table_ = table.get();
    int64_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      // A final line without a newline ends the loop. A text ending in '\n' adds no empty extra
      // line.
      pos = end + 1;
      ++line_number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (auto reason = read_line(line)) return {nullptr, " line " + std::to_string(line_number) + ": " + *reason};
    }
    // Text holding only blanks and comments is refused.
    if (table->leaps.empty() && table->ut1.empty()) return {nullptr, ": no LEAP or UT1 rows"};
    // LEAP rows may follow the UT1 rows they govern, so the leap-free form is made at the end.
    for (Ut1Row& row : table->ut1) row.ut1_minus_tai = row.ut1_minus_utc - tai_minus_utc(table.get(), row.ds50);
    return {std::move(table), {}};
  }

 private:
  using Reason = std::optional<std::string>;

  Reason read_line(std::string_view line) {
    if (!is_utf8(line)) return "not UTF-8";
    // The UTF-8 check runs before the comment is cut off, so comment bytes must be valid as well.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> fields = split_fields(line);
    if (fields.empty()) return std::nullopt;
    if (fields[0] == "LEAP") return read_leap(fields);
    if (fields[0] == "UT1") return read_ut1(fields);
    return "unknown keyword " + quoted_input(fields[0]);
  }

  static Reason read_date_field(const std::vector<std::string_view>& fields, double& ds50) {
    // A missing date field is read as empty text and reported as a bad date.
    const std::string_view text = fields.size() > 1 ? fields[1] : std::string_view();
    const std::optional<double> date = read_date(text);
    if (!date) return "bad date " + quoted_input(text);
    ds50 = *date;
    return std::nullopt;
  }

  // Reads fields[2 .. 2 + count) as numbers into values.
  static Reason read_values(const std::vector<std::string_view>& fields, std::size_t count, double* values) {
    // The callers must first make sure that fields holds at least 2 + count entries.
    for (std::size_t k = 0; k < count; ++k) {
      const std::optional<double> value = read_number(fields[2 + k]);
      if (!value) return "bad number " + quoted_input(fields[2 + k]);
      values[k] = *value;
    }
    if (fields.size() > 2 + count) return "extra field " + quoted_input(fields[2 + count]);
    return std::nullopt;
  }

  static Reason check_increasing(double ds50, double previous_ds50, std::string_view previous_date) {
    // Dates must strictly increase, so a repeated date is refused too.
    if (ds50 <= previous_ds50) return "dates must increase (previous " + std::string(previous_date) + ")";
    return std::nullopt;
  }

  Reason read_leap(const std::vector<std::string_view>& fields) {
    double ds50 = 0.0;
    if (Reason r = read_date_field(fields, ds50)) return r;
    // This check comes before read_values, so that fields[2] exists.
    if (fields.size() < 3) return "expected 1 values after the date";
    double value = 0.0;
    if (Reason r = read_values(fields, 1, &value)) return r;
    if (!table_->leaps.empty())
      if (Reason r = check_increasing(ds50, table_->leaps.back().ds50, previous_leap_date_)) return r;
    table_->leaps.push_back({ds50, value});
    // The view points into the text passed to run, which must outlive the parse.
    previous_leap_date_ = fields[1];
    return std::nullopt;
  }

  Reason read_ut1(const std::vector<std::string_view>& fields) {
    double ds50 = 0.0;
    if (Reason r = read_date_field(fields, ds50)) return r;
    // fields.size() is at least 2 here, because read_date_field refuses a line with no date, so
    // this cannot underflow. Four or more values take the three-value path, and read_values then
    // refuses the extras.
    const std::size_t given = fields.size() - 2;
    if (given == 0 || given == 2) return "expected 1 or 3 values after the date";
    const std::size_t count = given == 1 ? 1 : 3;
    double values[3] = {0.0, 0.0, 0.0};
    if (Reason r = read_values(fields, count, values)) return r;
    // read_number returns only finite values, so this is purely the magnitude test.
    if (!(std::fabs(values[0]) < 1.0)) return "UT1-UTC " + quoted_input(fields[2]) + " must be below 1 s in magnitude";
    // The first UT1 row fixes the value count for all later UT1 rows.
    if (ut1_value_count_ != 0 && ut1_value_count_ != count) return "UT1 rows mix 1 and 3 values";
    if (!table_->ut1.empty())
      if (Reason r = check_increasing(ds50, table_->ut1.back().ds50, previous_ut1_date_)) return r;
    ut1_value_count_ = count;
    // The third member is left at 0 and filled at the end of run, once all LEAP rows are known.
    table_->ut1.push_back({ds50, values[0], 0.0, values[1], values[2]});
    previous_ut1_date_ = fields[1];
    return std::nullopt;
  }

  TimeConstantsTable* table_ = nullptr;
  // 0 until the first UT1 row is read, then 1 or 3.
  std::size_t ut1_value_count_ = 0;
  std::string_view previous_leap_date_;
  std::string_view previous_ut1_date_;
};

}  // namespace

// A fresh Parser per call, so no state carries over from an earlier text.
ParsedTimeConstants parse_time_constants(std::string_view text) { return Parser().run(text); }

}  // namespace saal::timescales
