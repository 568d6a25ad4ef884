/*
 * Moves text between C++ strings and libsaal's fixed 513-byte buffers, and reads libsaal's
 * last-error text. Outgoing text is copied into a zeroed buffer and capped at 512 bytes. Incoming
 * text is read up to the first NUL and decoded as UTF-8, with each maximal invalid sequence
 * replaced by a single U+FFFD. An out-of-memory failure in libsaal is raised as std::bad_alloc
 * before any text is read.
 */
#include "src/saal/get_set_string/saal_text.hpp"

#include <cstring>
#include <new>

#include "saal/DllMain.h"

namespace vorantis {
namespace {

// GetLastErrCode's code of a failure for want of memory.
constexpr int32_t kSaalOutOfMemory = 2;

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t utf8_sequence_length(const unsigned char* s, std::size_t i, std::size_t n) {
  // Bytes below 0x80 (NUL included) are whole characters.
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Lead bytes C0, C1 and F5..FF fall to the final else and are never valid. The narrowed bounds
  // on the second byte reject overlong forms after E0 and F0, surrogates after ED, and code points
  // above U+10FFFF after F4.
  if (c >= 0xC2 && c <= 0xDF) length = 2;
  else if (c == 0xE0) { length = 3; low = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) length = 3;
  else if (c == 0xED) { length = 3; high = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) length = 3;
  else if (c == 0xF0) { length = 4; low = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) length = 4;
  else if (c == 0xF4) { length = 4; high = 0x8F; }
  else return 0;
  // The second byte is checked against the narrowed bounds. Any later byte only has to be a
  // 10xxxxxx continuation.
  if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (i + k >= n || (s[i + k] & 0xC0) != 0x80) return 0;
  return length;
}

// Number of bytes of the maximal prefix of an invalid sequence (replaced by one U+FFFD).
std::size_t invalid_prefix_length(const unsigned char* s, std::size_t i, std::size_t n) {
  const unsigned char c = s[i];
  // For lead bytes 80..C1 the expected length is 1, so each stray continuation or overlong lead
  // byte costs one replacement.
  std::size_t expected = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
  if (expected == 1 || c > 0xF4) return 1;
  std::size_t k = 1;
  unsigned char low = 0x80, high = 0xBF;
  if (c == 0xE0) low = 0xA0;
  if (c == 0xED) high = 0x9F;
  if (c == 0xF0) low = 0x90;
  if (c == 0xF4) high = 0x8F;
  // A second byte out of range leaves k at 1. For example, ED A0 80 gives three replacements,
  // because A0 exceeds ED's bound of 9F.
  if (i + 1 < n && s[i + 1] >= low && s[i + 1] <= high) {
    // A valid second byte extends the prefix over further continuations. For example, E2 82 41
    // gives k = 2: one U+FFFD for E2 82, then 'A' is kept.
    k = 2;
    while (k < expected && i + k < n && (s[i + k] & 0xC0) == 0x80) ++k;
  }
  return k;
}

}  // namespace

SaalTextBuffer::SaalTextBuffer(std::string_view text) {
  // Text of 512 bytes or more is cut to 512. The last byte stays zero, so the buffer always ends
  // in NUL.
  const std::size_t n = text.size() < kSaalTextCapacity ? text.size() : kSaalTextCapacity;
  std::memcpy(bytes.data(), text.data(), n);
}

std::string utf8_with_replacements(std::string_view bytes) {
  const char* text = bytes.data();
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  const std::size_t n = bytes.size();
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    if (std::size_t len = utf8_sequence_length(s, i, n)) {
      out.append(text + i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // The prefix length is at least 1, so the loop always advances.
      i += invalid_prefix_length(s, i, n);
    }
  }
  return out;
}

std::string saal_string_to_string(const char* text, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  // The scan stops at the first NUL or at `capacity`, so a buffer libsaal filled completely is
  // still not read past its end.
  return utf8_with_replacements(std::string_view(text, n));
}

std::string saal_last_error_text() {
  // The code is checked before the message is fetched, so a memory failure surfaces as bad_alloc
  // whatever text libsaal holds.
  if (GetLastErrCode() == kSaalOutOfMemory) throw std::bad_alloc();
  SaalTextBuffer buffer;
  GetLastErrMsg(buffer.data());
  return saal_string_to_string(buffer);
}

std::string trim(std::string_view text) {
  // Only the six ASCII blanks count. Non-ASCII spaces are kept.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace vorantis
