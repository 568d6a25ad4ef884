// The `TimeSystem` codes.
#pragma once

#include "src/enums/enum_traits.hpp"

namespace vorantis {

enum class TimeSystem : uint8_t { UTC = 0, TAI = 1, UT1 = 2, TT = 3 };

template <>
struct EnumTraits<TimeSystem> {
  static constexpr const char* class_name = "TimeSystem";
  static constexpr EnumMember<TimeSystem> members[] = { {"UTC", TimeSystem::UTC}, {"TAI", TimeSystem::TAI}, {"UT1", TimeSystem::UT1}, {"TT", TimeSystem::TT} };
  static constexpr bool text_value = true;
  static std::string_view value_of(TimeSystem c) { return enum_member_name(c); }
};

}  // namespace vorantis

namespace vorantis {

// The name used in messages; a code outside 1 to 3 reads as "UTC".
constexpr std::string_view time_system_name(TimeSystem system) {
  switch (system) {
    case TimeSystem::TAI: return "TAI";
    case TimeSystem::UT1: return "UT1";
    case TimeSystem::TT: return "TT";
    default: return "UTC";
  }
}

}  // namespace vorantis
