// The `SAALKeyMode` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes are 0 and 1, so a value-initialised mode is NoDuplicates.
enum class SAALKeyMode : uint8_t { NoDuplicates = 0, DirectMemoryAccess = 1 };

template <>
struct EnumTraits<SAALKeyMode> {
  static constexpr const char* class_name = "SAALKeyMode";
  static constexpr EnumMember<SAALKeyMode> members[] = { {"NoDuplicates", SAALKeyMode::NoDuplicates}, {"DirectMemoryAccess", SAALKeyMode::DirectMemoryAccess} };
  static constexpr bool text_value = false;
  // With text_value false, the value is the code as int64_t, 0 or 1, not the member name.
  static constexpr int64_t value_of(SAALKeyMode c) { return static_cast<int64_t>(c); }
};

}  // namespace vorantis
