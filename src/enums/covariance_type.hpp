// The `CovarianceType` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes start at 0, so a value-initialised CovarianceType is Inertial.
enum class CovarianceType : uint8_t { Inertial = 0, Relative = 1, Equinoctial = 2 };

template <>
struct EnumTraits<CovarianceType> {
  static constexpr const char* class_name = "CovarianceType";
  static constexpr EnumMember<CovarianceType> members[] = { {"Inertial", CovarianceType::Inertial}, {"Relative", CovarianceType::Relative}, {"Equinoctial", CovarianceType::Equinoctial} };
  static constexpr bool text_value = true;
  // The value is the member name, found by a linear scan of members; an unlisted code gives "?".
  // Not constexpr, because enum_member_name is not.
  static std::string_view value_of(CovarianceType c) { return enum_member_name(c); }
};

}  // namespace vorantis
