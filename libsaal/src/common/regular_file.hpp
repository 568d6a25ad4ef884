// Opening the files libsaal reads whole (time constants, SPK ephemerides). Only regular files are
// read: opening a FIFO would block until a writer comes, /dev/zero never ends, and a directory has
// nothing to read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace saal {

// Owns the descriptor until release() hands it on.
struct OpenedFile {
  int fd = -1;        // open, read-only, when `reason` is empty
  int64_t size = 0;   // bytes, from fstat
  std::string reason; // why the file cannot be used: "<errno text>" or "not a regular file (a FIFO)"

  OpenedFile() = default;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  OpenedFile(OpenedFile&& other) noexcept : fd(other.release()), size(other.size), reason(std::move(other.reason)) {}
  ~OpenedFile() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int out = fd;
    fd = -1;
    return out;
  }
};

// Opens without blocking (a FIFO swapped in for the path cannot hold the caller) and checks what the
// descriptor names before anything is read. On failure nothing stays open.
inline OpenedFile open_regular_file(const std::string& path) {
  OpenedFile out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    out.reason = std::system_category().message(errno);
    return out;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    out.reason = std::system_category().message(errno);
  } else if (S_ISDIR(info.st_mode)) {
    out.reason = std::system_category().message(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    out.reason = std::string("not a regular file (") +
                 (S_ISFIFO(info.st_mode)   ? "a FIFO"
                  : S_ISCHR(info.st_mode)  ? "a character device"
                  : S_ISBLK(info.st_mode)  ? "a block device"
                  : S_ISSOCK(info.st_mode) ? "a socket"
                                           : "a special file") +
                 ")";
  }
  if (!out.reason.empty()) {
    ::close(fd);
    return out;
  }
  out.fd = fd;
  out.size = static_cast<int64_t>(info.st_size);
  return out;
}

}  // namespace saal
