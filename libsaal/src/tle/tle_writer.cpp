#include "tle/tle_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "common/last_error.hpp"
#include "tle/tle_calendar.hpp"
#include "tle/tle_line_codes.hpp"
#include "tle/tle_slots.hpp"

namespace saal {
namespace {

// %.Nf or %.Ne of a finite value: to_chars rounds the exact binary value half to even, as C does.
std::string to_text(double x, std::chars_format format, int precision) {
  // Every fixed-format value printed here is range-checked first, so it is short. Scientific
  // output with 4 digits is short for any finite value.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format, precision);
  return std::string(buffer, result.ptr);
}

// Left-pads to the width and returns text that is already as wide unchanged. For example, ("42",
// 4, ' ') gives "  42".
std::string padded(std::string text, std::size_t width, char fill) {
  if (text.size() < width) text.insert(0, width - text.size(), fill);
  return text;
}

// An integer in [low, high] held in a double, or nothing.
std::optional<int64_t> whole_number(double x, double low, double high) {
  if (!(x >= low && x <= high) || std::trunc(x) != x) return std::nullopt;
  return static_cast<int64_t>(x);
}

bool printable(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// "-0.0000" becomes "0.0000": a value that rounds to zero is written without a sign.
void drop_sign_of_zero(std::string& text) {
  // For example, -0.00001 printed with 4 digits gives "-0.0000", which loses its sign here.
  // "-0.0001" keeps its sign because a 1 remains.
  if (text.empty() || text[0] != '-') return;
  if (text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
}

// Year of the ds50 day and day of year, the day rounded to 1e-8 first so that a day reaching the
// year's end carries into 1 January of the next year.
struct EpochFields {
  int64_t year;
  int whole_days;
  std::string fraction;  // ".dddddddd"
};

std::optional<EpochFields> epoch_fields(double x) {
  // Far outside 1957-2056, but small enough for exact integer day arithmetic.
  if (!(std::fabs(x) < 1e8)) return std::nullopt;
  // floor gives the whole ds50 day and year_of_day gives its year. Subtracting days_before_year
  // then leaves the day of year with its fraction.
  int64_t year = tle_calendar::year_of_day(static_cast<int64_t>(std::floor(x)));
  // Exact within 1957-2056: x and the day count of the year's 0 January are within a factor of two.
  const double day = x - static_cast<double>(tle_calendar::days_before_year(year));
  const std::string text = to_text(day, std::chars_format::fixed, 8);
  const auto point = text.find('.');
  int whole_days = 0;
  std::from_chars(text.data(), text.data() + point, whole_days);
  // This is the carry into the next year. For example, in a 365-day year, day 365.999999999 prints
  // as "366.00000000", so whole_days 366 reaches 365 + 1 and becomes day 1 of the following year.
  if (whole_days >= tle_calendar::days_in_year(year) + 1) {
    whole_days -= tle_calendar::days_in_year(year);
    ++year;
  }
  // The range is tested after the carry, so the last instant of 2056 that rounds into 2057 is
  // refused. Only years 1957-2056 map one to one onto the two-digit year written below.
  if (year < 1957 || year > 2056) return std::nullopt;
  // The fraction keeps its decimal point, giving the 9 characters after the day number.
  return EpochFields{year, whole_days, text.substr(point)};
}

class SetWriter {
 public:
  SetWriter(const double* xa, std::string& reason) : xa_(xa), reason_(reason) {}

  bool write(std::string_view xs, std::string& line1, std::string& line2) {
    std::string satellite, l1, l2;
    // The satellite number comes first because both lines use it. The type is checked before any
    // field because it chooses which slots fill columns 45-52 and 54-61.
    if (!write_satellite_number(satellite)) return false;
    const double type = xa_[tle_slot::kElementSetType];
    if (type != 0.0 && type != 2.0 && type != 4.0 && type != 6.0) return refuse("element-set type", type, "column 63");

    l1 = "1 " + satellite;
    if (!write_text_fields(xs, l1)) return false;
    l1 += ' ';
    if (!write_epoch(l1)) return false;
    l1 += ' ';
    // Type 4 writes the agom and XP B-term slots in the two exponent fields. Type 6 writes the
    // same slots as types 0 and 2 and only names them "B-term" and "agom" in refusals.
    const bool xp = type == 4.0;
    const char* first_name = type == 6.0 ? "B-term" : "first derivative of mean motion";
    if (!write_first_derivative(first_name, xa_[tle_slot::kFirstDerivative], l1)) return false;
    l1 += ' ';
    // A zero is " 00000-0" in columns 45-52 and " 00000+0" in 54-61 unless the set says otherwise:
    // those are the forms most public lines use.
    const ExponentField second = {"columns 45-52", "column 51", tle_slot::kZeroExponentSign45To52, '-'};
    const ExponentField third = {"columns 54-61", "column 60", tle_slot::kZeroExponentSign54To61, '+'};
    const bool second_written =
        xp ? write_exponent_field("agom", xa_[tle_slot::kXpAgom], second, l1)
           : write_exponent_field("second derivative of mean motion", xa_[tle_slot::kSecondDerivative], second, l1);
    if (!second_written) return false;
    l1 += ' ';
    const bool third_written = xp ? write_exponent_field("B-term", xa_[tle_slot::kXpBTerm], third, l1)
                                  : write_exponent_field(type == 6.0 ? "agom" : "B*", xa_[tle_slot::kBStar], third, l1);
    if (!third_written) return false;
    l1 += ' ';
    // The type digit goes in column 63 and is one of 0, 2, 4 or 6 after the check above.
    l1 += static_cast<char>('0' + static_cast<int>(type));
    l1 += ' ';
    const auto element_set = whole_number(xa_[tle_slot::kElementSetNumber], 0, 9999);
    if (!element_set) return refuse("element-set number", xa_[tle_slot::kElementSetNumber], "columns 65-68");
    l1 += padded(std::to_string(*element_set), 4, ' ');
    append_checksum(l1);

    l2 = "2 " + satellite + ' ';
    if (!write_inclination(l2)) return false;
    l2 += ' ';
    if (!write_angle("right ascension of the node", xa_[tle_slot::kRaan], "columns 18-25", l2)) return false;
    l2 += ' ';
    if (!write_eccentricity(l2)) return false;
    l2 += ' ';
    if (!write_angle("argument of perigee", xa_[tle_slot::kArgumentOfPerigee], "columns 35-42", l2)) return false;
    l2 += ' ';
    if (!write_angle("mean anomaly", xa_[tle_slot::kMeanAnomaly], "columns 44-51", l2)) return false;
    l2 += ' ';
    if (!write_mean_motion(l2)) return false;
    const auto revolution = whole_number(xa_[tle_slot::kRevolutionNumber], 0, 99999);
    if (!revolution) return refuse("revolution number", xa_[tle_slot::kRevolutionNumber], "columns 64-68");
    // The revolution number follows mean motion with no blank (columns 64-68), so the checksum
    // lands in column 69.
    l2 += padded(std::to_string(*revolution), 5, ' ');
    append_checksum(l2);

    line1 = std::move(l1);
    line2 = std::move(l2);
    return true;
  }

 private:
  // Returns false so that every field writer can end with return refuse(...).
  bool refuse(std::string_view field, std::string_view value, std::string_view columns) {
    reason_ = std::string(field) + ' ' + std::string(value) + " cannot be written (" + std::string(columns) + ')';
    return false;
  }
  bool refuse(std::string_view field, double value, std::string_view columns) {
    return refuse(field, shortest(value), columns);
  }

  // The digit is appended after the 68 columns already built, so it becomes column 69.
  static void append_checksum(std::string& line) { line += static_cast<char>('0' + tle_codes::checksum(line)); }

  // %05d below 100000, Alpha-5 up to 339999.
  bool write_satellite_number(std::string& out) {
    const double x = xa_[tle_slot::kSatelliteNumber];
    // Numbers from 100000 to 339999 take a letter for number / 10000 (10..33) and then the last
    // four digits. For example, 123456 gives alpha5_letter(12) followed by "3456".
    const auto number = whole_number(x, 0, 339999);
    if (!number) return refuse("satellite number", x, "columns 3-7");
    if (*number < 100000) {
      out = padded(std::to_string(*number), 5, '0');
    } else {
      out = tle_codes::alpha5_letter(static_cast<int>(*number / 10000));
      out += padded(std::to_string(*number % 10000), 4, '0');
    }
    return true;
  }

  bool write_text_fields(std::string_view xs, std::string& line) {
    // These are the same rules the store applies. The classification goes in column 8, a blank in
    // column 9, and the designator left-aligned and blank-padded in columns 10-17.
    if (xs.empty()) return refuse("classification", quoted(""), "column 8");
    if (!printable(xs.substr(0, 1))) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(xs[0]);
      return refuse("classification", std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15], "column 8");
    }
    std::string_view designator = xs.substr(1);
    const auto last = designator.find_last_not_of(' ');
    designator = last == std::string_view::npos ? std::string_view() : designator.substr(0, last + 1);
    if (designator.size() > 8 || !printable(designator))
      return refuse("designator", quoted(designator), "columns 10-17");
    line += xs[0];
    line += ' ';
    line += designator;
    line.append(8 - designator.size(), ' ');
    return true;
  }

  bool write_epoch(std::string& line) {
    const double x = xa_[tle_slot::kEpoch];
    const std::optional<EpochFields> f = epoch_fields(x);
    if (!f) return refuse("epoch", x, "columns 19-32");
    // year % 100 gives 57-99 for 1957-1999 and 00-56 for 2000-2056, padded to two digits.
    line += padded(std::to_string(f->year % 100), 2, '0');
    // The day of year takes three digits; for example, day 5 is written "005".
    line += padded(std::to_string(f->whole_days), 3, '0');
    line += f->fraction;
    return true;
  }

  // Sign or blank, then '.' and eight digits; a value that rounds to 1 or more does not fit.
  bool write_first_derivative(std::string_view name, double x, std::string& line) {
    if (!std::isfinite(x) || std::fabs(x) >= 1.0) return refuse(name, x, "columns 34-43");
    const std::string text = to_text(x, std::chars_format::fixed, 8);
    const bool negative = text[0] == '-';
    const std::string_view unsigned_text = std::string_view(text).substr(negative ? 1 : 0);
    // The range check above is loose: 0.999999996 passes it but prints "1.00000000", and that
    // leading 1 is refused here.
    if (unsigned_text[0] != '0') return refuse(name, x, "columns 34-43");
    line += negative ? '-' : ' ';
    // Dropping the leading 0 leaves ".dddddddd", so the sign and 9 characters fill the 10 columns.
    line += unsigned_text.substr(1);
    return true;
  }

  struct ExponentField {
    std::string_view columns;
    std::string_view sign_column;
    int sign_slot;   // the sign the set was read with for a zero exponent, or 0
    char zero_sign;  // the writer's own exponent sign for a zero value
  };

  // `SMMMMMEX` with the mantissa normalised to 10000..99999 after rounding. A zero exponent takes
  // the sign the set was read with; without one, '+' (and the field's own sign for zero).
  bool write_exponent_field(std::string_view name, double x, const ExponentField& field, std::string& line) {
    if (!std::isfinite(x)) return refuse(name, x, field.columns);
    const double read_sign = xa_[field.sign_slot];
    // The sign slot is validated even when the value is nonzero.
    if (!tle_slot::is_zero_exponent_sign(read_sign)) return refuse("zero exponent sign", read_sign, field.sign_column);
    const auto zero_exponent_sign = [&](char own) { return read_sign < 0 ? '-' : read_sign > 0 ? '+' : own; };
    // Magnitudes below 1e-10, the smallest the field holds (" 10000-9"), are written as zero.
    if (std::fabs(x) < 1e-10) {
      line += " 00000";
      line += zero_exponent_sign(field.zero_sign);
      line += '0';
      return true;
    }
    // d.dddde[+-]XX: the five digits are the mantissa, and 0.ddddd x 10^(XX + 1) the value.
    const std::string text = to_text(x, std::chars_format::scientific, 4);
    const bool negative = text[0] == '-';
    const std::string_view s = std::string_view(text).substr(negative ? 1 : 0);
    const auto e = s.find('e');
    int exponent = 0;
    std::string_view digits_of_exponent = s.substr(e + 1);
    // from_chars does not accept a leading '+', so it is removed first.
    if (digits_of_exponent[0] == '+') digits_of_exponent.remove_prefix(1);
    std::from_chars(digits_of_exponent.data(), digits_of_exponent.data() + digits_of_exponent.size(), exponent);
    ++exponent;
    // The exponent must be a single digit. For example, 1e9 gives an exponent of 10 and is
    // refused.
    if (exponent > 9 || exponent < -9) return refuse(name, x, field.columns);
    line += negative ? '-' : ' ';
    line += s[0];
    line += s.substr(2, 4);
    // An exponent of 0 means a value in [0.1, 1), such as 0.13519. That case alone takes the read
    // sign, or '+' when there is none.
    line += exponent < 0 ? '-' : exponent > 0 ? '+' : zero_exponent_sign('+');
    line += static_cast<char>('0' + (exponent < 0 ? -exponent : exponent));
    return true;
  }

  bool write_inclination(std::string& line) {
    const double x = xa_[tle_slot::kInclination];
    // The range test before rounding is loose and the test after it is exact. For example,
    // -0.00004 prints "-0.0000", becomes "0.0000" and is accepted, while -0.00006 prints "-0.0001"
    // and is refused.
    if (!std::isfinite(x) || !(x > -1.0 && x < 181.0)) return refuse("inclination", x, "columns 9-16");
    std::string text = to_text(x, std::chars_format::fixed, 4);
    drop_sign_of_zero(text);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    if (!(rounded >= 0.0 && rounded <= 180.0)) return refuse("inclination", x, "columns 9-16");
    line += padded(text, 8, ' ');
    return true;
  }

  // Any finite angle, reduced to [0, 360); a value that rounds up to 360.0000 is written 0.0000.
  bool write_angle(std::string_view name, double x, std::string_view columns, std::string& line) {
    if (!std::isfinite(x)) return refuse(name, x, columns);
    double reduced = std::fmod(x, 360.0);
    // fmod keeps the sign of x, so -90 gives -90 and then 270. A tiny negative such as -1e-20
    // gives exactly 360.0 after the addition and is written below as 0.0000.
    if (reduced < 0.0) reduced += 360.0;
    std::string text = to_text(reduced, std::chars_format::fixed, 4);
    drop_sign_of_zero(text);
    if (text == "360.0000") text = "0.0000";
    line += padded(text, 8, ' ');
    return true;
  }

  bool write_eccentricity(std::string& line) {
    const double x = xa_[tle_slot::kEccentricity];
    if (!std::isfinite(x)) return refuse("eccentricity", x, "columns 27-33");
    // For example, 0.0001234 scales to 1234 and is written "0001234". A value rounding to 1e7,
    // such as 0.99999996, is refused. A tiny negative rounds to -0.0, which passes the test and is
    // written "0000000".
    const double scaled = std::round(x * 1e7);
    if (!(scaled >= 0.0 && scaled < 1e7)) return refuse("eccentricity", x, "columns 27-33");
    line += padded(std::to_string(static_cast<int64_t>(scaled)), 7, '0');
    return true;
  }

  bool write_mean_motion(std::string& line) {
    const double x = xa_[tle_slot::kMeanMotion];
    if (!std::isfinite(x) || !(x > 0.0 && x < 100.0)) return refuse("mean motion", x, "columns 53-63");
    const std::string text = to_text(x, std::chars_format::fixed, 8);
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    // 99.999999996 passes the first test but prints "100.00000000", which is refused here.
    // Accepted values are 10 or 11 characters, so 1.0 becomes " 1.00000000".
    if (!(rounded > 0.0 && rounded < 100.0)) return refuse("mean motion", x, "columns 53-63");
    line += padded(text, 11, ' ');
    return true;
  }

  // Neither pointer nor reference is owned, so the array and reason must outlive the writer. The
  // temporary in write_tle_lines ensures this.
  const double* xa_;
  std::string& reason_;
};

}  // namespace

bool write_tle_lines(const double* xa, std::string_view xs, std::string& line1, std::string& line2,
                     std::string& reason) {
  // Clearing the lines first means a refusal returns them empty, because write assigns them only
  // on success.
  line1.clear();
  line2.clear();
  return SetWriter(xa, reason).write(xs, line1, line2);
}

}  // namespace saal
