// The `Classification` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes start at 1, so a zero-valued Classification matches no member and enum_member_name returns
// "?" for it.
enum class Classification : uint8_t { Unclassified = 1, Confidential = 2, Secret = 3 };

template <>
struct EnumTraits<Classification> {
  static constexpr const char* class_name = "Classification";
  static constexpr EnumMember<Classification> members[] = { {"Unclassified", Classification::Unclassified}, {"Confidential", Classification::Confidential}, {"Secret", Classification::Secret} };
  static constexpr bool text_value = true;
  // A code outside the three members falls through both tests and reads as "U".
  static constexpr std::string_view value_of(Classification c) { return c == Classification::Secret ? "S" : c == Classification::Confidential ? "C" : "U"; }
};

}  // namespace vorantis
