/*
 * Turns TLE text into a registered record and prints a record back as two lines. On the way in,
 * tle_from_lines refuses NUL bytes and picks the two- or three-line form. tle_parse_lines then has
 * TleLinesToArray fill a number array and a text field, splits the text into classification and
 * designator, and maps the type-specific slots onto force properties. It fills a TLE with a new id
 * and registers it through tle_add_to_saal, dropping the record if registration fails. On the way
 * out, tle_lines hands tle_number_array and tle_text_fields to TleGPArrayToLines.
 */
#include "src/elements/tle_lines.hpp"

#include <array>

#include "saal/AstroFunc.h"
#include "saal/Tle.h"
#include "src/elements/tle_saal_array.hpp"
#include "src/elements/uuid_v4.hpp"
#include "src/exceptions/saal_error.hpp"
#include "src/elements/force_properties_terms.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/saal/get_set_string/text_argument.hpp"

namespace vorantis {
namespace {

constexpr std::size_t kTextFieldLength = 13;  // classification byte and 12 designator bytes

// A UTF-8 continuation byte has 10 as its top two bits, so a cut in front of one would split a
// character.
bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Length of the Unicode white-space character that `text` starts with (UTF-8), or 0.
std::size_t leading_white_space(std::string_view text) {
  // Single-byte white space gives 1, and a two- or three-byte sequence only counts when every byte
  // matches. A text too short for a sequence gives 0.
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2 && text.size() >= 2) {
    const auto b1 = static_cast<unsigned char>(text[1]);
    return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  }
  if (text.size() < 3) return 0;
  const auto b1 = static_cast<unsigned char>(text[1]), b2 = static_cast<unsigned char>(text[2]);
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the white-space character that `text` ends with, or 0.
std::size_t trailing_white_space(std::string_view text) {
  // Steps back over at most four bytes, the longest UTF-8 sequence, to find where the last
  // character starts. For a text ending in a three-byte character, start moves back three bytes.
  std::size_t start = text.size();
  for (std::size_t k = 0; k < 4 && start > 0; ++k) {
    --start;
    if (!is_utf8_continuation(text[start])) break;
  }
  const std::string_view last = text.substr(start);
  // The tail counts only when leading_white_space takes all of it, so a white-space character
  // followed by a stray byte is kept.
  return leading_white_space(last) == last.size() ? last.size() : 0;
}

// Names may carry any Unicode white space around them (copied from web pages, padded catalogs).
std::string trim_unicode_white_space(std::string_view text) {
  while (std::size_t n = leading_white_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_white_space(text)) text.remove_suffix(n);
  return std::string(text);
}

// The letter libsaal hands back as read from column 8; only U, C and S name a classification.
vb::Result<Classification> classification_from_letter(std::string_view letter) {
  if (letter == "U") return Classification::Unclassified;
  if (letter == "C") return Classification::Confidential;
  if (letter == "S") return Classification::Secret;
  return vb::value_error("line 1 column 8: classification is not U, C or S '" + std::string(letter) + "'");
}

// Only codes 0, 2, 4 and 6 are accepted; any other code aborts and is not returned as an error.
KeplerianType keplerian_type_from_slot(double slot) {
  switch (const int32_t code = saturating_int32(slot)) {
    case 0: return KeplerianType::MeanKozaiGP;
    case 2: return KeplerianType::MeanBrouwerGP;
    case 4: return KeplerianType::MeanBrouwerXP;
    case 6: return KeplerianType::Osculating;
    default: vb::abort("Invalid KeplerianType value: " + std::to_string(code));
  }
}

// The sign slot as libsaal read it: -1, 0 or +1.
int8_t zero_exponent_sign_from_slot(double slot) { return static_cast<int8_t>(slot < 0 ? -1 : slot > 0 ? 1 : 0); }

}  // namespace

// Every parse gets a fresh uuid and a new libsaal key, so parsing the same lines twice gives two
// distinct records.
vb::Result<TLE> tle_parse_lines(std::string_view line_1, std::string_view line_2) {
  TleNumberArray xa{};
  SaalTextBuffer fields;
  {
    // The line buffers live only for the call in this inner scope; the text field in fields
    // outlives it.
    SaalTextBuffer first(line_1), second(line_2);
    // A refusal here comes before any key exists, so nothing needs dropping.
    if (TleLinesToArray(first.c_str(), second.c_str(), xa.data(), fields.data()) != 0)
      return value_error_from_last_error();
  }

  const std::string text = saal_string_to_string(fields);
  // Byte 0 is the classification and bytes 1 to 12 the designator, so the split below must fall on
  // character boundaries. Byte 13 is checked only when the text runs past 13 bytes.
  vb::expect(text.size() >= kTextFieldLength, "TLE text field is shorter than 13 bytes: '" + text + "'");
  vb::expect(!is_utf8_continuation(text[1]) && (text.size() == kTextFieldLength || !is_utf8_continuation(text[13])),
             "TLE text field splits a character at byte 1 or 13: '" + text + "'");
  const std::string_view classification_text = std::string_view(text).substr(0, 1);
  const std::string_view designator_text = std::string_view(text).substr(1, 12);
  vb::Result<Classification> classification = classification_from_letter(classification_text);
  if (!classification.ok()) return std::move(classification).error();

  const double eccentricity = xa[TLE_SLOT_ECCENTRICITY];
  const double inclination = xa[TLE_SLOT_INCLINATION];
  // The type is read before the mean motion because the Kozai conversion below depends on it.
  const KeplerianType type = keplerian_type_from_slot(xa[TLE_SLOT_ELEMENT_SET_TYPE]);
  double mean_motion = xa[TLE_SLOT_MEAN_MOTION];
  // Kozai sets are kept with the Brouwer semi-major axis; mean_motion turns it back.
  if (type == KeplerianType::MeanKozaiGP) mean_motion = KozaiToBrouwer(eccentricity, inclination, mean_motion);

  ForceProperties force;
  if (type == KeplerianType::MeanBrouwerXP) {
    force.drag_coefficient = xa[TLE_SLOT_XP_B_TERM];
    force.srp_coefficient = xa[TLE_SLOT_XP_AGOM];
  } else if (type == KeplerianType::Osculating) {
    // An osculating set carries its B-term where others carry the first derivative, and its agom
    // where others carry B*.
    force.drag_coefficient = xa[TLE_SLOT_FIRST_DERIVATIVE];
    force.srp_coefficient = xa[TLE_SLOT_B_STAR];
  } else {
    force.drag_coefficient = b_star_to_drag_coefficient(xa[TLE_SLOT_B_STAR]);
    force.srp_coefficient = 0.0;
  }
  // Every parsed set gets unit areas and mass, whatever its type.
  force.srp_area = force.drag_area = force.mass = 1.0;
  // An osculating set's first-derivative slot already went to its drag coefficient, so its
  // mean-motion rate is 0.
  force.mean_motion_dot = type == KeplerianType::Osculating ? 0.0 : xa[TLE_SLOT_FIRST_DERIVATIVE];
  force.mean_motion_dot_dot = xa[TLE_SLOT_SECOND_DERIVATIVE];

  // NToA takes the mean motion, already Brouwer for Kozai sets, to a semi-major axis.
  const double semi_major_axis = NToA(mean_motion);

  TLE tle;
  tle.id = new_uuid_v4();
  tle.classification = classification.value();
  tle.designator = trim(designator_text);
  tle.keplerian_state.elements = {semi_major_axis,      eccentricity,
                                  inclination,          xa[TLE_SLOT_RAAN],
                                  xa[TLE_SLOT_ARGUMENT_OF_PERIGEE], xa[TLE_SLOT_MEAN_ANOMALY]};
  tle.keplerian_state.epoch = {xa[TLE_SLOT_EPOCH], TimeSystem::UTC};
  tle.keplerian_state.keplerian_type = type;
  tle.keplerian_state.frame = ReferenceFrame::TEME;
  tle.force_properties = force;
  // The three numbers are saturated, so a NaN slot becomes 0 and an out-of-range value clamps.
  tle.norad_id = saturating_int32(xa[TLE_SLOT_SATELLITE_NUMBER]);
  tle.element_set_number = saturating_int32(xa[TLE_SLOT_ELEMENT_SET_NUMBER]);
  tle.revolution_number = saturating_int32(xa[TLE_SLOT_REVOLUTION_NUMBER]);
  tle.zero_exponent_signs = {zero_exponent_sign_from_slot(xa[TLE_SLOT_ZERO_EXPONENT_SIGN_45_52]),
                             zero_exponent_sign_from_slot(xa[TLE_SLOT_ZERO_EXPONENT_SIGN_54_61])};

  // On failure the key is still 0. tle_drop ignores the status of removing it and frees the texts
  // before the error goes back.
  vb::Result<void> added = tle_add_to_saal(tle);
  if (!added.ok()) {
    tle_drop(tle);
    return std::move(added).error();
  }
  return tle;
}

std::string tle_name_from_line(std::string_view name_line) {
  // The "0 " prefix is dropped only when both characters are present. For example, "0  SAT-A "
  // loses "0 " and is trimmed to "SAT-A".
  if (name_line.size() > 1 && name_line.substr(0, 2) == "0 ") name_line.remove_prefix(2);
  return trim_unicode_white_space(name_line);
}

vb::Result<TLE> tle_from_lines(std::string_view line_1, std::string_view line_2,
                               std::optional<std::string_view> line_3) {
  // An absent line_3 is checked as an empty view, which holds no NUL byte, so only the given lines
  // can be refused.
  for (auto [text, argument] : {std::pair{line_1, "line_1"}, std::pair{line_2, "line_2"},
                                std::pair{line_3.value_or(std::string_view()), "line_3"}}) {
    vb::Result<void> checked = refuse_nul_byte(text, argument);
    if (!checked.ok()) return std::move(checked).error();
  }
  if (!line_3) return tle_parse_lines(line_1, line_2);
  vb::Result<TLE> parsed = tle_parse_lines(line_2, *line_3);
  // The name is set only on a successful parse; a failure returns the parse error unchanged.
  if (parsed.ok()) parsed.value().name = tle_name_from_line(line_1);
  return parsed;
}

vb::Result<std::pair<std::string, std::string>> tle_lines(const TLE& tle) {
  const TleNumberArray xa = tle_number_array(tle);
  const SaalTextBuffer text(tle_text_fields(tle));
  SaalTextBuffer first, second;
  (void)TleGPArrayToLines(xa.data(), text.c_str(), first.data(), second.data());
  std::string line_1 = saal_string_to_string(first);
  std::string line_2 = saal_string_to_string(second);
  if (line_1.empty() || line_2.empty()) return value_error_from_last_error();
  return std::pair{trim(line_1), trim(line_2)};
}

}  // namespace vorantis
