// The `ReferenceFrame` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Codes run from 0 to 3, so a value-initialised frame is TEME.
enum class ReferenceFrame : uint8_t { TEME = 0, EFG = 1, ECR = 2, J2000 = 3 };

template <>
struct EnumTraits<ReferenceFrame> {
  static constexpr const char* class_name = "ReferenceFrame";
  static constexpr EnumMember<ReferenceFrame> members[] = { {"TEME", ReferenceFrame::TEME}, {"EFG", ReferenceFrame::EFG}, {"ECR", ReferenceFrame::ECR}, {"J2000", ReferenceFrame::J2000} };
  static constexpr bool text_value = true;
  // The value is the member name found by scanning members; for example, ECR gives "ECR", and a
  // code outside 0 to 3 gives "?".
  static std::string_view value_of(ReferenceFrame c) { return enum_member_name(c); }
};

}  // namespace vorantis
