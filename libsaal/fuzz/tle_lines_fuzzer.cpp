// Two TLE lines (the input split at its first newline) read by libsaal. Whatever reads must print,
// and the printed lines must read back to a set that prints the same lines again. Lines written
// the way the writer writes every field (canonical_lines) must print back byte for byte, and
// every printed pair is written that way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "saal/Tle.h"

namespace {

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// %<width>d: leading blanks, then digits without a leading zero (a lone 0 aside).
bool printf_integer(std::string_view f) {
  const auto first = f.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view n = f.substr(first);
  return digits(n) && (n.size() == 1 || n[0] != '0');
}

// %8.4f of a value below `limit` degrees.
bool angle(std::string_view f, int limit) {
  if (!printf_integer(f.substr(0, 3)) || f[3] != '.' || !digits(f.substr(4, 4))) return false;
  return std::atoi(std::string(f.substr(0, 3)).c_str()) < limit;
}

// Five digits, or an Alpha-5 letter and four digits.
bool satellite_number(std::string_view f) {
  return digits(f) || (f[0] >= 'A' && f[0] <= 'Z' && f[0] != 'I' && f[0] != 'O' && digits(f.substr(1)));
}

// `SMMMMMEX` with a normalised mantissa; a zero is " 00000" and an exponent of 0, of either sign.
bool exponent_field(std::string_view f) {
  if ((f[0] != ' ' && f[0] != '-') || !digits(f.substr(1, 5)) || (f[6] != '+' && f[6] != '-') || !digits(f.substr(7)))
    return false;
  if (f.substr(1, 5) == "00000") return f[0] == ' ' && f[7] == '0';
  return f[1] != '0';
}

// The forms the writer gives every field, so that reading and printing must give the lines back.
// The reader itself checks the blank columns, the points, the ranges and the checksums' values.
bool canonical_lines(std::string_view l1, std::string_view l2) {
  if (l1.size() != 69 || l2.size() != 69) return false;
  const auto c1 = [&](int a, int b) { return l1.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)); };
  const auto c2 = [&](int a, int b) { return l2.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1)); };
  return satellite_number(c1(3, 7)) && l1[17] == ' ' && digits(c1(19, 23)) && digits(c1(25, 32)) &&
         (l1[33] == ' ' || l1[33] == '-') && digits(c1(36, 43)) && exponent_field(c1(45, 52)) &&
         exponent_field(c1(54, 61)) && l1[62] != ' ' && printf_integer(c1(65, 68)) && digits(c1(69, 69)) &&
         satellite_number(c2(3, 7)) && angle(c2(9, 16), 181) && angle(c2(18, 25), 360) && digits(c2(27, 33)) &&
         angle(c2(35, 42), 360) && angle(c2(44, 51), 360) && printf_integer(c2(53, 54)) && l2[54] == '.' &&
         digits(c2(56, 63)) && printf_integer(c2(64, 68)) && digits(c2(69, 69));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.find('\0') != std::string::npos) return 0;  // the C entry points take NUL-ended text
  const std::size_t newline = input.find('\n');
  if (newline == std::string::npos) return 0;
  const std::string line1 = input.substr(0, newline), line2 = input.substr(newline + 1);
  double xa[64];
  char xs[513];
  if (TleLinesToArray(line1.c_str(), line2.c_str(), xa, xs) != 0) return 0;
  char out1[513], out2[513];
  TleGPArrayToLines(xa, xs, out1, out2);
  if (out1[0] == '\0' || out2[0] == '\0') std::abort();  // read but cannot be printed
  if (canonical_lines(line1, line2) && (line1 != out1 || line2 != out2)) std::abort();  // not as read
  if (!canonical_lines(out1, out2)) std::abort();  // the writer's own forms must count as canonical
  double again[64];
  char again_xs[513];
  if (TleLinesToArray(out1, out2, again, again_xs) != 0) std::abort();  // printed but cannot be read
  char twice1[513], twice2[513];
  TleGPArrayToLines(again, again_xs, twice1, twice2);
  if (std::strcmp(out1, twice1) != 0 || std::strcmp(out2, twice2) != 0) std::abort();
  return 0;
}
