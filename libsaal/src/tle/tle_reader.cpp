#include "tle/tle_reader.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include "common/last_error.hpp"
#include "tle/tle_calendar.hpp"
#include "tle/tle_line_codes.hpp"
#include "tle/tle_slots.hpp"

namespace saal {
namespace {

// Columns 1-68 plus the checksum column; Line cuts text past column 69, so it is never checked or
// read.
constexpr int kColumns = 69;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank_text(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// An all-blank field trims to empty, which parse_count reads as 0 and parse_decimal refuses for
// having no digits.
std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Exactly rounded value of a digit string scaled by a power of ten ("<digits>e<power>").
double scaled_decimal(std::string_view digits, int power_of_ten) {
  // One from_chars call on "<digits>e<power>" rounds once, where multiplying by a power of ten
  // would round twice; "12345" with power -8 gives 0.00012345. Its result is not checked, so
  // callers pass digits only.
  std::string text(digits);
  text += 'e';
  text += std::to_string(power_of_ten);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Optional sign, digits with exactly one point (not a point alone), blanks around it allowed.
std::optional<double> parse_decimal(std::string_view field) {
  std::string_view s = trim_blanks(field);
  // The sign comes off before from_chars, which does not accept '+'; a blank left between sign and
  // digits is then refused by the loop below.
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int points = 0, digits = 0;
  for (char c : s) {
    if (c == '.') ++points;
    else if (is_digit(c)) ++digits;
    else return std::nullopt;
  }
  // Refuses "15" and "1.2.3" for their point count and "." or "-." for having no digit; ".5" and
  // "5." pass.
  if (points != 1 || digits == 0) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return negative ? -value : value;
}

// `SMMMMMEX`: value = S 0.MMMMM x 10^(EX).
std::optional<double> parse_exponent_field(std::string_view f) {
  const auto is_sign = [](char c) { return c == ' ' || c == '+' || c == '-'; };
  // Column 1 is the mantissa sign and column 7 the exponent sign, blank or '+' meaning positive: "
  // 12345-3" gives 0.12345 x 10^-3 = 12345e-8.
  if (f.size() != 8 || !is_sign(f[0]) || !is_sign(f[6]) || !is_digit(f[7])) return std::nullopt;
  const std::string_view mantissa = f.substr(1, 5);
  for (char c : mantissa)
    if (!is_digit(c)) return std::nullopt;
  const int exponent = (f[6] == '-' ? -1 : 1) * (f[7] - '0');
  const double magnitude = scaled_decimal(mantissa, exponent - 5);
  return f[0] == '-' ? -magnitude : magnitude;
}

// The sign of an exponent field's zero exponent as written ("-0" -1, "+0" +1); 0 for any other
// exponent, and for a blank sign, which the writer never prints.
double zero_exponent_sign(std::string_view f) {
  // Both signs of a zero exponent give the same value, so the sign survives only through this
  // slot.
  if (f[7] != '0') return 0.0;
  return f[6] == '-' ? -1.0 : f[6] == '+' ? 1.0 : 0.0;
}

// Seven digits after an implied point; blanks count as zeros.
std::optional<double> parse_eccentricity(std::string_view f) {
  // Blanks may stand anywhere in the seven columns: "0006703" and "   6703" both give 0.0006703.
  std::string digits(f);
  for (char& c : digits) {
    if (c == ' ') c = '0';
    else if (!is_digit(c)) return std::nullopt;
  }
  return scaled_decimal(digits, -7);
}

// Right-justified digits; an all-blank field is 0.
std::optional<double> parse_count(std::string_view field) {
  // Only blanks at the ends are trimmed, so an inner blank as in "1 2" is refused.
  const std::string_view s = trim_blanks(field);
  int64_t value = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return static_cast<double>(value);
}

// Digits with leading blanks, or an Alpha-5 letter and four digits.
std::optional<double> parse_satellite_number(std::string_view f) {
  // A leading letter is worth 10-33 and each digit shifts it: "A1234" goes 10, 101, 1012, 10123,
  // 101234. Other first characters, lowercase letters included, take the digit path.
  if (const auto letter = tle_codes::alpha5_letter_value(f[0])) {
    int64_t value = *letter;
    for (char c : f.substr(1)) {
      if (!is_digit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return static_cast<double>(value);
  }
  const auto first = f.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  int64_t value = 0;
  for (char c : f.substr(first)) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return static_cast<double>(value);
}

// The caller passes byte >> 4 and then byte; the mask keeps the low four bits of each.
char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }

class Line {
 public:
  Line(int number, std::string_view raw) : number_(number) {
    // One '\n' and then one '\r' are dropped, so both "\n" and "\r\n" endings leave the bare text.
    if (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // raw_ views the caller's text, which must outlive the Line, and keeps its true length for the
    // length checks; columns_ is the blank-padded copy the accessors read, so they never run past
    // a short line.
    raw_ = raw.substr(0, kColumns);
    columns_.fill(' ');
    raw_.copy(columns_.data(), raw_.size());
  }

  int number() const { return number_; }
  std::string_view raw() const { return raw_; }
  // Columns are 1-based and must lie in 1..69.
  char at(int column) const { return columns_[static_cast<std::size_t>(column - 1)]; }
  std::string_view columns(int first, int last) const {
    return {columns_.data() + first - 1, static_cast<std::size_t>(last - first + 1)};
  }
  std::string_view first_68() const { return columns(1, 68); }

 private:
  int number_;
  std::string_view raw_;
  std::array<char, kColumns> columns_{};
};

class SetReader {
 public:
  // Holds references, so the array and the reason string must outlive the reader.
  SetReader(std::array<double, 64>& xa, std::string& reason) : xa_(xa), reason_(reason) {}

  bool read(const Line& l1, const Line& l2, std::string& xs) {
    xa_.fill(0.0);
    if (!read_line_1(l1)) return false;
    xs.clear();
    xs += l1.at(8);
    xs += l1.columns(10, 17);
    xs += "    ";
    return read_line_2(l2);
  }

 private:
  // "line <n> column(s) <a[-b]>: <what> '<field>'"; returns false.
  bool refuse(const Line& l, int first, int last, std::string_view what) {
    reason_ = where(l, first, last);
    reason_ += what;
    reason_ += ' ';
    reason_ += quoted(l.columns(first, last));
    return false;
  }

  static std::string where(const Line& l, int first, int last) {
    std::string s = "line " + std::to_string(l.number());
    if (first == last) return s + " column " + std::to_string(first) + ": ";
    return s + " columns " + std::to_string(first) + "-" + std::to_string(last) + ": ";
  }

  // Printable bytes, the line number and the blank separator columns. The points are checked
  // with their fields, so that a blank field is reported as blank.
  bool check_frame(const Line& l, const int (&blanks)[7]) {
    // Only the real bytes are scanned; a separator past the end of a short line reads as padding
    // and passes, and check_whole_fields catches the shortness next.
    const std::string_view raw = l.raw();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const auto byte = static_cast<unsigned char>(raw[i]);
      if (byte < 0x20 || byte > 0x7E) {
        const int column = static_cast<int>(i) + 1;
        reason_ = where(l, column, column) + "byte 0x" + hex_digit(byte >> 4) + hex_digit(byte) +
                  " is not printable ASCII";
        return false;
      }
    }
    if (l.at(1) != static_cast<char>('0' + l.number()))
      return refuse(l, 1, 1, "line number is not " + std::to_string(l.number()));
    for (int column : blanks)
      if (l.at(column) != ' ') return refuse(l, column, column, "expected a blank");
    return true;
  }

  // A line cut short would otherwise read its blank padding as digits it never had (a mean motion
  // of 15.4 from "15.72125391" cut after "15.4"), so every field a set keeps must be there whole.
  // Only the checksum and line 2's revolution number may be missing: neither changes the orbit.
  struct Field {
    int first, last;
    const char* name;
  };
  static constexpr Field kLine1Fields[] = {
      {3, 7, "satellite number"},   {8, 8, "classification"},
      {10, 17, "designator"},       {19, 32, "epoch"},
      {34, 43, "first derivative of mean motion"}, {45, 52, "second derivative of mean motion"},
      {54, 61, "B*"},               {63, 63, "element-set type"},
      {65, 68, "element-set number"}};
  static constexpr Field kLine2Fields[] = {
      {3, 7, "satellite number"},     {9, 16, "inclination"},         {18, 25, "right ascension of the node"},
      {27, 33, "eccentricity"},       {35, 42, "argument of perigee"}, {44, 51, "mean anomaly"},
      {53, 63, "mean motion"}};

  template <std::size_t N>
  bool check_whole_fields(const Line& l, const Field (&fields)[N]) {
    const int length = static_cast<int>(l.raw().size());
    for (const Field& f : fields) {
      if (length >= f.last) continue;
      reason_ = where(l, f.first, f.last) + "the line ends at column " + std::to_string(length);
      if (length < f.first) {
        reason_ += std::string(", before the ") + f.name;
      } else {
        reason_ += std::string(", inside the ") + f.name + ' ' + quoted(l.raw().substr(f.first - 1));
      }
      return false;
    }
    return true;
  }

  bool check_point(const Line& l, int column) {
    return l.at(column) == '.' || refuse(l, column, column, "expected '.'");
  }

  // A required field: blank refused, then parsed by `parse` into `slot`.
  // point_column: the field's fixed decimal point, 0 for none.
  template <class Parse>
  bool read_required(const Line& l, int first, int last, std::string_view name, Parse parse, double& slot,
                     int point_column = 0) {
    const std::string_view field = l.columns(first, last);
    if (is_blank_text(field)) return refuse(l, first, last, std::string(name) + " is blank");
    if (point_column != 0 && !check_point(l, point_column)) return false;
    const std::optional<double> value = parse(field);
    if (!value) return refuse(l, first, last, "bad " + std::string(name));
    slot = *value;
    return true;
  }

  bool check_checksum(const Line& l) {
    // A blank column 69, which a 68-column line gets from the padding, skips the check; a digit
    // must equal the sum over columns 1-68.
    const char c = l.at(69);
    if (c == ' ') return true;
    if (!is_digit(c)) return refuse(l, 69, 69, "checksum is not a digit");
    const int computed = tle_codes::checksum(l.first_68());
    if (c - '0' == computed) return true;
    reason_ = where(l, 69, 69) + "checksum " + c + ", computed " + std::to_string(computed);
    return false;
  }

  bool read_epoch(const Line& l) {
    const std::string_view field = l.columns(19, 32);
    if (is_blank_text(field)) return refuse(l, 19, 32, "epoch is blank");
    if (!is_digit(l.at(19)) || !is_digit(l.at(20))) return refuse(l, 19, 20, "bad epoch year");
    const int two_digits = (l.at(19) - '0') * 10 + (l.at(20) - '0');
    // Years 57-99 are 1957-1999 and 00-56 are 2000-2056.
    const int year = two_digits < 57 ? 2000 + two_digits : 1900 + two_digits;
    if (!check_point(l, 24)) return false;
    // The day spans columns 21-32 with its point at 24, so three whole-day digits:
    // "50001.00000000" is 1950 day 1.0, epoch 1.0, 1950-01-01 00:00.
    const std::optional<double> day = parse_decimal(l.columns(21, 32));
    if (!day) return refuse(l, 21, 32, "bad epoch day");
    const int days = tle_calendar::days_in_year(year);
    // Day 366.x passes only in leap years, where days + 1 is 367.
    if (!(*day >= 1.0 && *day < days + 1))
      return refuse(l, 21, 32, "epoch day outside [1, " + std::to_string(days + 1) + ")");
    xa_[tle_slot::kEpoch] = static_cast<double>(tle_calendar::days_before_year(year)) + *day;
    return true;
  }

  bool read_line_1(const Line& l) {
    static constexpr int kBlanks[7] = {2, 9, 33, 44, 53, 62, 64};
    if (!check_frame(l, kBlanks) || !check_whole_fields(l, kLine1Fields)) return false;
    if (!read_required(l, 3, 7, "satellite number", parse_satellite_number, xa_[tle_slot::kSatelliteNumber]))
      return false;
    line_1_satellite_field_ = l.columns(3, 7);
    if (!read_epoch(l)) return false;

    // The type digit decides which slots columns 45-61 fill, and what the messages call them.
    const char type = l.at(63);
    // The type digit is validated only after columns 34-61 parse, so a set with a bad type and a
    // bad field reports the field.
    double first = 0.0, second = 0.0, third = 0.0;
    const char* first_name = type == '6' ? "B-term" : "first derivative of mean motion";
    if (!read_required(l, 34, 43, first_name, parse_decimal, first, 35)) return false;
    // The field holds a fraction: column 34 is its sign, never a whole-number digit.
    if (l.at(34) != ' ' && l.at(34) != '+' && l.at(34) != '-')
      return refuse(l, 34, 34, "expected a sign or a blank before the " + std::string(first_name));
    if (!read_required(l, 45, 52, type == '4' ? "agom" : "second derivative of mean motion",
                       parse_exponent_field, second))
      return false;
    if (!read_required(l, 54, 61, type == '4' ? "B-term" : type == '6' ? "agom" : "B*", parse_exponent_field, third))
      return false;
    if (type != ' ' && type != '0' && type != '2' && type != '4' && type != '6')
      return refuse(l, 63, 63, "element-set type is not 0, 2, 4 or 6");

    xa_[tle_slot::kElementSetType] = type == ' ' ? 0.0 : type - '0';
    xa_[tle_slot::kZeroExponentSign45To52] = zero_exponent_sign(l.columns(45, 52));
    xa_[tle_slot::kZeroExponentSign54To61] = zero_exponent_sign(l.columns(54, 61));
    xa_[tle_slot::kFirstDerivative] = first;
    // Type 4 puts columns 45-52 and 54-61 in the agom and B-term slots; blank, 0, 2 and 6 use the
    // second-derivative and B* slots, 6 differing only in message names.
    if (type == '4') {
      xa_[tle_slot::kXpAgom] = second;
      xa_[tle_slot::kXpBTerm] = third;
    } else {
      xa_[tle_slot::kSecondDerivative] = second;
      xa_[tle_slot::kBStar] = third;
    }

    // A blank element-set number reads as 0.
    const std::optional<double> element_set = parse_count(l.columns(65, 68));
    if (!element_set) return refuse(l, 65, 68, "bad element-set number");
    xa_[tle_slot::kElementSetNumber] = *element_set;
    return check_checksum(l);
  }

  bool read_line_2(const Line& l) {
    static constexpr int kBlanks[7] = {2, 8, 17, 26, 34, 43, 52};
    if (!check_frame(l, kBlanks) || !check_whole_fields(l, kLine2Fields)) return false;
    double number = 0.0;
    if (!read_required(l, 3, 7, "satellite number", parse_satellite_number, number)) return false;
    // Numbers are compared after parsing, so "00005" and "    5" match.
    if (number != xa_[tle_slot::kSatelliteNumber])
      return refuse(l, 3, 7, "satellite number differs from line 1's " + quoted(line_1_satellite_field_));
    if (!read_required(l, 9, 16, "inclination", parse_decimal, xa_[tle_slot::kInclination], 12)) return false;
    const double inclination = xa_[tle_slot::kInclination];
    if (!(inclination >= 0.0 && inclination <= 180.0)) return refuse(l, 9, 16, "inclination outside [0, 180]");
    if (!read_required(l, 18, 25, "right ascension of the node", parse_decimal, xa_[tle_slot::kRaan], 21)) return false;
    // No point column: the point is implied before column 27.
    if (!read_required(l, 27, 33, "eccentricity", parse_eccentricity, xa_[tle_slot::kEccentricity])) return false;
    if (!read_required(l, 35, 42, "argument of perigee", parse_decimal, xa_[tle_slot::kArgumentOfPerigee],
                       38))
      return false;
    if (!read_required(l, 44, 51, "mean anomaly", parse_decimal, xa_[tle_slot::kMeanAnomaly], 47)) return false;
    if (!read_required(l, 53, 63, "mean motion", parse_decimal, xa_[tle_slot::kMeanMotion], 55)) return false;
    if (!(xa_[tle_slot::kMeanMotion] > 0.0)) return refuse(l, 53, 63, "mean motion is not positive");
    // A revolution number cut short is unknown, as a blank one is: its digits are right-justified,
    // so the ones left would be a different number.
    if (l.raw().size() >= 68) {
      const std::optional<double> revolution = parse_count(l.columns(64, 68));
      if (!revolution) return refuse(l, 64, 68, "bad revolution number");
      xa_[tle_slot::kRevolutionNumber] = *revolution;
    }
    return check_checksum(l);
  }

  std::string_view line_1_satellite_field_;
  std::array<double, 64>& xa_;
  std::string& reason_;
};

}  // namespace

// The line views need only last through the call; the numbers 1 and 2 drive the frame check and
// the messages.
bool read_tle_lines(std::string_view line1, std::string_view line2, std::array<double, 64>& xa, std::string& xs,
                    std::string& reason) {
  const Line l1(1, line1), l2(2, line2);
  return SetReader(xa, reason).read(l1, l2, xs);
}

}  // namespace saal
