/*
 * Counts the UTF-8 code points, taking every byte that is not a continuation byte as a new one,
 * and notes where the 81st starts. A longer text is cut there, never inside a character.
 */
#include "src/foundation/quoted_text.hpp"

namespace vb {
namespace {

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string quoted_text(std::string_view text) {
  std::size_t characters = 0;
  std::size_t cut = text.size();  // the byte where character 81 starts, if there is one
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    // Given 85 characters, cut lands on the byte starting the 81st, and " (85 characters)" follows
    // the kept text.
    if (characters == kQuotedCharacters) cut = i;
    ++characters;
  }
  if (characters <= kQuotedCharacters) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(characters) + " characters)";
}

}  // namespace vb
