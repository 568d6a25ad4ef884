#include "tle/tle_line_codes.hpp"

namespace saal::tle_codes {
namespace {
// Letters in value order from 10; I and O are left out because they read as 1 and 0.
constexpr std::string_view kAlpha5Letters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
}  // namespace

int checksum(std::string_view columns) noexcept {
  int sum = 0;
  for (char c : columns.substr(0, 68)) {
    if (c >= '0' && c <= '9') sum += c - '0';
    else if (c == '-') sum += 1;
  }
  return sum % 10;
}

std::optional<int> alpha5_letter_value(char letter) noexcept {
  const auto at = kAlpha5Letters.find(letter);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at) + 10;
}

char alpha5_letter(int value) noexcept { return kAlpha5Letters[static_cast<std::size_t>(value - 10)]; }

}  // namespace saal::tle_codes
