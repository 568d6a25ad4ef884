// Two TLE lines (the input split at its first newline) read by libsaal. Whatever reads must print,
// and the printed lines must read back to a set that prints the same lines again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "saal/Tle.h"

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
  double again[64];
  char again_xs[513];
  if (TleLinesToArray(out1, out2, again, again_xs) != 0) std::abort();  // printed but cannot be read
  char twice1[513], twice2[513];
  TleGPArrayToLines(again, again_xs, twice1, twice2);
  if (std::strcmp(out1, twice1) != 0 || std::strcmp(out2, twice2) != 0) std::abort();
  return 0;
}
