/*
 * Builds libsaal's number array and text field from a record and registers them under a new key.
 * Numbers read back from libsaal are saturated to int32.
 */
#include "src/elements/tle_saal_array.hpp"

#include <cmath>
#include <limits>

#include "saal/Tle.h"
#include "src/exceptions/saal_error.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/force_properties_terms.hpp"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {

// NaN gives 0, values at or past either bound clamp, and the rest truncate toward zero: 3.9 gives
// 3 and -2.5 gives -2.
int32_t saturating_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

double tle_mean_motion(const TLE& tle) {
  return keplerian_mean_motion(tle.keplerian_state.elements, tle.keplerian_state.keplerian_type);
}

TleNumberArray tle_number_array(const TLE& tle) {
  TleNumberArray xa{};
  const KeplerianElements& e = tle.keplerian_state.elements;
  const ForceProperties& f = tle.force_properties;
  const KeplerianType type = tle.keplerian_state.keplerian_type;

  xa[TLE_SLOT_SATELLITE_NUMBER] = static_cast<double>(tle.norad_id);
  xa[TLE_SLOT_EPOCH] = tle.keplerian_state.epoch.days_since_1950;  // UTC, as read from lines or made by tle_new
  // The slot layout per type mirrors how tle_parse_lines reads it back. Slots a type does not
  // write stay 0 from the value-initialised array.
  switch (type) {
    case KeplerianType::MeanKozaiGP:
    case KeplerianType::MeanBrouwerGP:
      xa[TLE_SLOT_FIRST_DERIVATIVE] = f.mean_motion_dot;
      xa[TLE_SLOT_SECOND_DERIVATIVE] = f.mean_motion_dot_dot;
      xa[TLE_SLOT_B_STAR] = force_b_star(f);
      break;
    case KeplerianType::MeanBrouwerXP:
      // The extended theory carries its own drag and radiation terms in place of the second
      // derivative and B*; the first derivative is printed back as it was read, so its lines
      // reprint unchanged.
      xa[TLE_SLOT_FIRST_DERIVATIVE] = f.mean_motion_dot;
      xa[TLE_SLOT_XP_B_TERM] = force_drag_term(f);
      xa[TLE_SLOT_XP_AGOM] = force_srp_term(f);
      break;
    case KeplerianType::Osculating:
      xa[TLE_SLOT_FIRST_DERIVATIVE] = force_drag_term(f);
      xa[TLE_SLOT_B_STAR] = force_srp_term(f);
      break;
  }
  // The enum's underlying integer is written as the type code.
  xa[TLE_SLOT_ELEMENT_SET_TYPE] = static_cast<double>(static_cast<int>(type));
  xa[TLE_SLOT_ELEMENT_SET_NUMBER] = static_cast<double>(tle.element_set_number);
  // A 0 sign leaves the choice to libsaal's writer; ±1 reprints the zero exponent as it was read.
  xa[TLE_SLOT_ZERO_EXPONENT_SIGN_45_52] = tle.zero_exponent_signs.columns_45_52;
  xa[TLE_SLOT_ZERO_EXPONENT_SIGN_54_61] = tle.zero_exponent_signs.columns_54_61;
  xa[TLE_SLOT_INCLINATION] = e.inclination;
  xa[TLE_SLOT_RAAN] = e.raan;
  xa[TLE_SLOT_ECCENTRICITY] = e.eccentricity;
  xa[TLE_SLOT_ARGUMENT_OF_PERIGEE] = e.argument_of_perigee;
  xa[TLE_SLOT_MEAN_ANOMALY] = e.mean_anomaly;
  xa[TLE_SLOT_MEAN_MOTION] = tle_mean_motion(tle);
  xa[TLE_SLOT_REVOLUTION_NUMBER] = static_cast<double>(tle.revolution_number);
  return xa;
}

// The classification letter comes first, then the designator, in the same order tle_parse_lines
// splits them.
std::string tle_text_fields(const TLE& tle) {
  std::string text(EnumTraits<Classification>::value_of(tle.classification));
  text += tle.designator;
  return saal_string_to_string(SaalTextBuffer(text));
}

// The frame is checked before libsaal is touched. The key is assigned only when libsaal returns a
// positive key, so a failure leaves 0, which tle_drop accepts.
vb::Result<void> tle_add_to_saal(TLE& tle) {
  // Registering elements of another frame unconverted would give SGP4 a wrong orbit.
  if (tle.keplerian_state.frame != ReferenceFrame::TEME) return vb::value_error("TLE elements must be in the TEME frame");
  const TleNumberArray xa = tle_number_array(tle);
  const SaalTextBuffer text(tle_text_fields(tle));
  const int64_t key = TleAddSatFrArray(xa.data(), text.c_str());
  if (key < 1) return value_error_from_last_error();
  tle.key = key;
  return {};
}

}  // namespace vorantis
