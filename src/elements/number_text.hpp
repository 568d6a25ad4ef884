// Numbers quoted back in error texts: the shortest text that reads back as the same double, so a
// refusal shows the very value the caller gave (exponent form where it is shorter).
#pragma once

#include <array>
#include <charconv>
#include <string>

namespace vorantis {

inline std::string shortest_number_text(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

}  // namespace vorantis
