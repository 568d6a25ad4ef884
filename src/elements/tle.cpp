#include "src/elements/tle.hpp"

#include <utility>

#include "saal/Tle.h"
#include "src/elements/tle_saal_array.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {

TLE::TLE(TLE&& other) noexcept
    : id(std::move(other.id)),
      designator(std::move(other.designator)),
      name(std::move(other.name)),
      keplerian_state(other.keplerian_state),
      key(std::exchange(other.key, 0)),
      force_properties(other.force_properties),
      norad_id(other.norad_id),
      classification(other.classification),
      element_set_number(other.element_set_number),
      revolution_number(other.revolution_number),
      zero_exponent_signs(other.zero_exponent_signs) {}

TLE& TLE::operator=(TLE&& other) noexcept {
  if (this == &other) return *this;
  if (key != 0) (void)TleRemoveSat(key);
  id = std::move(other.id);
  designator = std::move(other.designator);
  name = std::move(other.name);
  keplerian_state = other.keplerian_state;
  key = std::exchange(other.key, 0);
  force_properties = other.force_properties;
  norad_id = other.norad_id;
  classification = other.classification;
  element_set_number = other.element_set_number;
  revolution_number = other.revolution_number;
  zero_exponent_signs = other.zero_exponent_signs;
  return *this;
}

TLE::~TLE() {
  // Records released through release() (every Python object) hold 0 here; moved-from ones too.
  if (key != 0) (void)TleRemoveSat(key);
}

void tle_drop(TLE& tle) noexcept {
  (void)TleRemoveSat(tle.key);
  tle.key = 0;
  tle.id = std::string();
  tle.designator = std::string();
  tle.name.reset();
}

void TLE::release() { tle_drop(*this); }

TLE TLE::clone() const {
  TLE copy;
  copy.id = id;
  copy.designator = designator;
  copy.name = name;
  copy.keplerian_state = keplerian_state;
  copy.force_properties = force_properties;
  copy.norad_id = norad_id;
  copy.classification = classification;
  copy.element_set_number = element_set_number;
  copy.revolution_number = revolution_number;
  copy.zero_exponent_signs = zero_exponent_signs;
  if (key == 0) {
    vb::Result<void> added = tle_add_to_saal(copy);
    if (!added.ok()) vb::abort(added.error().message);
    return copy;
  }
  // The stored set is a function of the fields copied above, so the copy's key may share it:
  // building and checking the number array again would cost more than the rest of the copy.
  copy.key = TleDuplicateSat(key);
  if (copy.key < 1) {
    copy.key = 0;
    vb::abort(saal_last_error_text());
  }
  return copy;
}

vb::Result<TLE> tle_new(std::string id, int32_t norad_id, std::optional<std::string> name,
                        Classification classification, std::string designator, const KeplerianState& state,
                        const ForceProperties& force_properties) {
  // A set's epoch is a UTC day count: a state given at a TAI, TT or UT1 epoch makes the set of its
  // instant, not of its count read as UTC.
  vb::Result<double> utc = epoch_utc_days(state.epoch);
  if (!utc.ok()) return std::move(utc).error();
  TLE tle;
  tle.id = std::move(id);
  tle.norad_id = norad_id;
  tle.name = std::move(name);
  tle.classification = classification;
  tle.designator = std::move(designator);
  tle.keplerian_state = state;
  tle.keplerian_state.epoch = Epoch{utc.value(), TimeSystem::UTC};
  tle.force_properties = force_properties;
  vb::Result<void> added = tle_add_to_saal(tle);
  if (!added.ok()) {
    tle_drop(tle);
    return std::move(added).error();
  }
  return tle;
}

}  // namespace vorantis
