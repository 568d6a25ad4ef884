// Text to and from libsaal: 513-byte zero-filled buffers (512 characters and a NUL) and the
// calling thread's last-error text.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vorantis {

inline constexpr std::size_t kSaalTextCapacity = 512;

struct SaalTextBuffer {
  std::array<char, kSaalTextCapacity + 1> bytes{};

  SaalTextBuffer() = default;
  // The first min(size, 512) bytes of text; the rest stays zero.
  explicit SaalTextBuffer(std::string_view text);

  char* data() { return bytes.data(); }
  const char* c_str() const { return bytes.data(); }
};

// The bytes as UTF-8, each maximal invalid byte sequence replaced by one U+FFFD (NULs are kept).
std::string utf8_with_replacements(std::string_view bytes);

// The bytes up to the first NUL, decoded as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string saal_string_to_string(const char* text, std::size_t capacity = kSaalTextCapacity + 1);
inline std::string saal_string_to_string(const SaalTextBuffer& buffer) {
  return saal_string_to_string(buffer.c_str(), buffer.bytes.size());
}

// libsaal's text for the calling thread's last failure, read right after the failed call. A call
// that failed for want of memory is thrown as std::bad_alloc instead, as an allocation of ours
// would be: whatever its caller would have made of the text (ValueError, an abort), it ends as
// MemoryError at the call boundary, with every temporary record handing its keys back on the way.
std::string saal_last_error_text();

// Leading and trailing white space removed.
std::string trim(std::string_view text);

}  // namespace vorantis
