// The calling thread's last-error text and the helpers every libsaal function uses to set it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace saal {

// What this thread's last failure was, as GetLastErrCode reports it (DllMain.h).
enum class ErrorCode : int32_t { None = 0, Failed = 1, OutOfMemory = 2 };

// Writes text (cut to 512 bytes at a UTF-8 boundary, trailing blanks dropped) as this thread's
// last-error text, of a failure of code Failed.
void set_last_error(std::string_view text);
std::string_view last_error();
ErrorCode last_error_code() noexcept;

// The failure of `function` that ran out of memory: "<function>: out of memory", code OutOfMemory.
// Written without allocating, as memory has just run out.
void set_out_of_memory(std::string_view function) noexcept;

// Shortest round-trip decimal form of a double ("nan", "inf", "-inf" for the others).
std::string shortest(double value);
// Fixed-point form with `decimals` digits after the point, rounded as C's %.*f.
std::string fixed(double value, int decimals);

// Wraps an input text in single quotes for a message.
inline std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

// Wraps a caller's text in single quotes for a message, cut to its first 80 characters (UTF-8 lead
// bytes) with its length after it when longer: "'<first 80>...' (<n> characters)". A field of a
// file or a text argument can be of any length; the message stays readable.
inline std::string quoted_input(std::string_view text) {
  constexpr std::size_t kShown = 80;
  std::size_t characters = 0, cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == kShown) cut = i;
  }
  if (characters <= kShown) return quoted(text);
  return quoted(std::string(text.substr(0, cut)) + "...") + " (" + std::to_string(characters) + " characters)";
}

namespace detail {
inline void append(std::string& out, std::string_view s) { out += s; }
inline void append(std::string& out, const char* s) { out += s; }
inline void append(std::string& out, const std::string& s) { out += s; }
inline void append(std::string& out, char c) { out += c; }
inline void append(std::string& out, double v) { out += shortest(v); }
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, char> && !std::is_same_v<I, bool>)
inline void append(std::string& out, I v) {
  out += std::to_string(v);
}
}  // namespace detail

// Builds "<function>: <parts...>" and stores it as the last-error text. Doubles are written
// shortest round-trip, integers in decimal, texts as they are. Returns 1, the failure status.
template <class... Parts>
int32_t fail(std::string_view function, const Parts&... parts) {
  std::string text(function);
  text += ": ";
  (detail::append(text, parts), ...);
  set_last_error(text);
  return 1;
}

// Copies text into a 513-byte caller buffer: at most 512 bytes and a NUL.
void copy_text_out(char* out, std::string_view text);

}  // namespace saal
