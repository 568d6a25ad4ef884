/*
 * Keeps each thread's last-error text in a fixed thread-local buffer, together with its length and
 * code, so reading it takes no lock. Setting the text cuts and trims it, and the out-of-memory
 * path writes it without allocating. The file also formats doubles for messages and copies text
 * into caller buffers.
 */
#include "common/last_error.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace saal {
namespace {

constexpr std::size_t kMaxText = 512;

struct ErrorText {
  // One byte more than the maximum text, which leaves room for the NUL after a 512-byte text.
  std::array<char, kMaxText + 1> bytes{};
  std::size_t size = 0;
  ErrorCode code = ErrorCode::None;
};

thread_local ErrorText t_error;

// Largest length <= limit that does not split a UTF-8 sequence.
std::size_t utf8_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void set_last_error(std::string_view text) {
  std::size_t n = utf8_cut(text, kMaxText);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '\t')) --n;
  std::memcpy(t_error.bytes.data(), text.data(), n);
  t_error.bytes[n] = '\0';
  t_error.size = n;
  t_error.code = ErrorCode::Failed;
}

std::string_view last_error() { return {t_error.bytes.data(), t_error.size}; }

ErrorCode last_error_code() noexcept { return t_error.code; }

void set_out_of_memory(std::string_view function) noexcept {
  constexpr std::string_view kWhat = ": out of memory";
  // Caps the name so that the name plus the 15 bytes of ": out of memory" fit in 512 bytes; a
  // 600-byte name keeps 497 bytes.
  const std::size_t name = std::min(function.size(), kMaxText - kWhat.size());
  std::memcpy(t_error.bytes.data(), function.data(), name);
  std::memcpy(t_error.bytes.data() + name, kWhat.data(), kWhat.size());
  t_error.size = name + kWhat.size();
  t_error.bytes[t_error.size] = '\0';
  t_error.code = ErrorCode::OutOfMemory;
}

std::string shortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string fixed(double value, int decimals) {
  if (!std::isfinite(value)) return shortest(value);
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // When the fixed form does not fit in 400 bytes, to_chars reports an error and the shortest form
  // is returned instead.
  if (res.ec != std::errc()) return shortest(value);
  return std::string(buf, res.ptr);
}

void copy_text_out(char* out, std::string_view text) {
  // A null buffer is ignored; otherwise at most 512 bytes plus a NUL are written.
  if (out == nullptr) return;
  std::size_t n = text.size() < kMaxText ? text.size() : kMaxText;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace saal
