// An SPK file (the input's bytes) loaded by libsaal, then the Sun and Moon asked for across the
// span. A damaged file is refused with a text; it never crashes or reads outside the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input_file.hpp"
#include "saal/AstroFunc.h"
#include "saal/DllMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = input_file_path(data, size);
  if (JplSetParameters(path.c_str(), -36525.0, 73050.0) != 0) {
    char text[513];
    GetLastErrMsg(text);
    if (text[0] == '\0') std::abort();  // a refusal always says why
    return 0;
  }
  double sun[3], moon[3];
  for (double ds50 = -36525.0; ds50 <= 73050.0; ds50 += 997.3)
    if (JplCompSunMoonPos(ds50, sun, moon) == 0)
      for (int k = 0; k < 3; ++k)
        if (!std::isfinite(sun[k]) || !std::isfinite(moon[k])) std::abort();  // never a silent NaN
  return 0;
}
