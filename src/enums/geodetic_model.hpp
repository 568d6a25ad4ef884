// The `GeodeticModel` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes are spaced apart, so casting any other small integer to GeodeticModel names no member.
enum class GeodeticModel : uint8_t { WGS72 = 72, WGS84 = 84, EGM96 = 96 };

template <>
struct EnumTraits<GeodeticModel> {
  static constexpr const char* class_name = "GeodeticModel";
  static constexpr EnumMember<GeodeticModel> members[] = { {"WGS72", GeodeticModel::WGS72}, {"WGS84", GeodeticModel::WGS84}, {"EGM96", GeodeticModel::EGM96} };
  static constexpr bool text_value = false;
  // The value is the raw code as int64_t; for example, WGS84 gives 84.
  static constexpr int64_t value_of(GeodeticModel c) { return static_cast<int64_t>(c); }
};

}  // namespace vorantis
