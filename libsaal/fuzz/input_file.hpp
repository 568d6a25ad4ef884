// The harnesses that exercise file readers hand them the input through one in-memory file, reached
// by its /proc path: no run leaves anything on disk, however it ends.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Writes the input over the process's in-memory file and returns the path that opens it.
inline std::string input_file_path(const uint8_t* data, std::size_t size) {
  static const int fd = [] {
    const int made = ::memfd_create("fuzz_input", MFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}
