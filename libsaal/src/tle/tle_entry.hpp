// A stored element set, as the TLE store keeps it and SGP4 registrations share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/key_store.hpp"
#include "tle/tle_slots.hpp"

namespace saal {

namespace tle_slot {

inline constexpr std::size_t kUsedCount = std::size(kUsed);

// Where each slot of the 64-slot array lives in the packed form; -1 for slots no set uses.
inline constexpr std::array<int8_t, 64> kPackedIndex = [] {
  std::array<int8_t, 64> index{};
  index.fill(-1);
  for (std::size_t k = 0; k < kUsedCount; ++k) index[static_cast<std::size_t>(kUsed[k])] = static_cast<int8_t>(k);
  return index;
}();

}  // namespace tle_slot

struct TleEntry {
  // Only the slots an element set uses are kept, in tle_slot::kUsed order: a store of many
  // thousand sets would otherwise carry 48 zeros each.
  std::array<double, tle_slot::kUsedCount> used{};
  char classification = 'U';
  // At most 8 characters, trailing blanks dropped (the store refuses longer ones); kept in place
  // rather than in a string of its own for the same reason as the slots.
  uint8_t designator_length = 0;
  std::array<char, 8> designator_chars{};
  // The two sign slots (-1, 0, +1), two bits each, in the padding the entry has anyway.
  uint8_t zero_exponent_sign_bits = 0;

  std::string_view designator() const { return {designator_chars.data(), designator_length}; }

  // Slot `index` of the 64-slot array; 0 for the slots no set uses.
  double slot(int index) const {
    if (index == tle_slot::kZeroExponentSign45To52) return zero_exponent_sign(0);
    if (index == tle_slot::kZeroExponentSign54To61) return zero_exponent_sign(1);
    const int packed = tle_slot::kPackedIndex[static_cast<std::size_t>(index)];
    return packed < 0 ? 0.0 : used[static_cast<std::size_t>(packed)];
  }

  // `sign` is -1, 0 or +1; `field` 0 for columns 45-52, 1 for columns 54-61.
  void set_zero_exponent_sign(int field, double sign) {
    const unsigned shift = 2u * static_cast<unsigned>(field);
    const unsigned bits = sign < 0 ? 2u : sign > 0 ? 1u : 0u;
    zero_exponent_sign_bits = static_cast<uint8_t>((zero_exponent_sign_bits & ~(3u << shift)) | (bits << shift));
  }
  double zero_exponent_sign(int field) const {
    const unsigned bits = (zero_exponent_sign_bits >> (2u * static_cast<unsigned>(field))) & 3u;
    return bits == 2u ? -1.0 : bits == 1u ? 1.0 : 0.0;
  }
};

// The packed slots and the text fit in whole doubles; the sign bits must not add another.
static_assert(sizeof(TleEntry) == sizeof(double) * (tle_slot::kUsedCount + 2));

using TleStore = KeyStore<const TleEntry, StoreId::Tle>;

}  // namespace saal
