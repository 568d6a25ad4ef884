// Date-time-group text read by libsaal. A group that reads to a day count prints again in the
// 20-character layout (where its year fits), and that text reads back to within its millisecond.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "saal/TimeFunc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string::npos) return 0;
  const double ds50 = DTGToUTC(text.c_str());
  if (!std::isfinite(ds50)) return 0;
  char printed[513];
  UTCToDTG20(ds50, printed);
  if (printed[0] == '\0') return 0;  // a year the layout cannot hold
  const double back = DTGToUTC(printed);
  if (!std::isfinite(back) || std::fabs(back - ds50) * 86400.0 > 5.1e-4 + 1e-9 * std::fabs(ds50) * 86400.0)
    std::abort();
  char reprinted[513];
  UTCToDTG20(back, reprinted);
  if (std::strcmp(printed, reprinted) != 0) std::abort();
  return 0;
}
