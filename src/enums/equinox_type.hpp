// The `EquinoxType` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes start at 1, so a zero code names no member.
enum class EquinoxType : uint8_t { MeanOfDate = 1, J2000 = 2 };

template <>
struct EnumTraits<EquinoxType> {
  static constexpr const char* class_name = "EquinoxType";
  static constexpr EnumMember<EquinoxType> members[] = { {"MeanOfDate", EquinoxType::MeanOfDate}, {"J2000", EquinoxType::J2000} };
  static constexpr bool text_value = false;
  // The value is the raw code widened to int64_t: MeanOfDate gives 1 and J2000 gives 2.
  static constexpr int64_t value_of(EquinoxType c) { return static_cast<int64_t>(c); }
};

}  // namespace vorantis
