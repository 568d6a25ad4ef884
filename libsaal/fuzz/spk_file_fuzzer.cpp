// An SPK file (the input's bytes) loaded by libsaal, then the Sun and Moon asked for across the
// span. A damaged file is refused with a text; it never crashes or reads outside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "saal/AstroFunc.h"
#include "saal/DllMain.h"

namespace {

// The file lives in memory and is reached by its /proc path: no run leaves anything on disk.
int memory_file() {
  static const int fd = [] {
    const int made = ::memfd_create("spk_fuzz", MFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const int fd = memory_file();
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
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
