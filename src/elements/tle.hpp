// One two-line element set, held twice: as this record and as an entry of libsaal's TLE store,
// whose key the record owns. Copies register anew (clone); a key is never shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/foundation/outcome.hpp"
#include "src/elements/keplerian_state.hpp"
#include "src/enums/classification.hpp"
#include "src/elements/force_properties.hpp"

namespace vorantis {

struct ZeroExponentSigns {
  int8_t columns_45_52 = 0;
  int8_t columns_54_61 = 0;
};

struct TLE {
  std::string id;
  std::string designator;
  std::optional<std::string> name;
  KeplerianState keplerian_state;
  int64_t key = 0;  // 0 until registered and after release
  ForceProperties force_properties;
  int32_t norad_id = 0;
  Classification classification = Classification::Unclassified;
  // The numbers the lines were read with, printed back unchanged (0 for sets built from elements).
  int32_t element_set_number = 0;
  int32_t revolution_number = 0;
  // The sign the lines gave a zero exponent in columns 45-52 and in 54-61 (-1 for "-0", +1 for
  // "+0"): " 00000-0" and " 00000+0" are the same zero, and both print back as they were read.
  // 0 lets libsaal's writer choose (sets built from elements).
  ZeroExponentSigns zero_exponent_signs;

  TLE() = default;
  TLE(const TLE&) = delete;
  TLE& operator=(const TLE&) = delete;
  // A move hands the key over; the moved-from record holds 0.
  TLE(TLE&& other) noexcept;
  TLE& operator=(TLE&& other) noexcept;
  // Hands back quietly a key that release() has not.
  ~TLE();

  // tle_clone: every field copied, registered under a new key; a refusal is an internal abort.
  TLE clone() const;
  // tle_drop: the key goes back to libsaal (its status ignored) and the texts are freed.
  void release();
};

// Builds a set with key 0 and registers it, its epoch the UTC count of the state's instant. On a
// refusal the partly built record is released and libsaal's text comes back as a ValueError.
vb::Result<TLE> tle_new(std::string id, int32_t norad_id, std::optional<std::string> name,
                        Classification classification, std::string designator, const KeplerianState& state,
                        const ForceProperties& force_properties);

// TleRemoveSat(key) with its status ignored, even for key 0; then key 0 and the texts freed.
void tle_drop(TLE& tle) noexcept;

}  // namespace vorantis
