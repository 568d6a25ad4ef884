// The `KeplerianType` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

// Only the even codes 0 to 6 are members; an odd or larger code names none and reads as "?"
// through enum_member_name.
enum class KeplerianType : uint8_t { MeanKozaiGP = 0, MeanBrouwerGP = 2, MeanBrouwerXP = 4, Osculating = 6 };

template <>
struct EnumTraits<KeplerianType> {
  static constexpr const char* class_name = "KeplerianType";
  static constexpr EnumMember<KeplerianType> members[] = { {"MeanKozaiGP", KeplerianType::MeanKozaiGP}, {"MeanBrouwerGP", KeplerianType::MeanBrouwerGP}, {"MeanBrouwerXP", KeplerianType::MeanBrouwerXP}, {"Osculating", KeplerianType::Osculating} };
  static constexpr bool text_value = false;
  // The value is the code itself; for example, MeanBrouwerXP gives 4.
  static constexpr int64_t value_of(KeplerianType c) { return static_cast<int64_t>(c); }
};

}  // namespace vorantis
