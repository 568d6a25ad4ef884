// What every enum class shares: its members (name and one-byte code) and its `value` form.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorantis {

template <class E>
struct EnumMember {
  const char* name;
  E code;
};

// Specialised per enum: class_name, members, text_value (true: `value` is a text) and value_of.
template <class E>
struct EnumTraits;

template <class E>
const char* enum_member_name(E code) {
  for (const auto& member : EnumTraits<E>::members)
    if (member.code == code) return member.name;
  return "?";
}

}  // namespace vorantis
