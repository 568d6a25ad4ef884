#include "src/saal/get_set_string/file_argument.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "src/foundation/cancellation.hpp"

namespace vorantis {
namespace {

std::string unable(std::string_view verb, const std::string& path, std::string_view reason) {
  return "Unable to " + std::string(verb) + " file '" + path + "': " + std::string(reason);
}

// Why a file of this mode is not read, or nothing for a regular file.
std::optional<std::string> special_file_reason(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return std::string(std::strerror(EISDIR));
  const char* kind = S_ISFIFO(mode)  ? "a FIFO"
                     : S_ISCHR(mode) ? "a character device"
                     : S_ISBLK(mode) ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("not a regular file (") + kind + ")";
}

struct ClosedOnExit {
  int fd;
  ~ClosedOnExit() {
    if (fd >= 0) ::close(fd);
  }
};

vb::Error too_large(const std::string& path, std::string_view what, std::string_view size, std::size_t max_bytes) {
  return vb::value_error("'" + path + "' holds " + std::string(size) + " bytes; " + std::string(what) +
                         " can hold at most " + std::to_string(max_bytes) + " bytes (" +
                         std::to_string(max_bytes >> 20) + " MiB)");
}

}  // namespace

vb::Result<void> refuse_special_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (std::optional<std::string> reason = special_file_reason(info.st_mode))
    return vb::os_error(unable("open", path, *reason));
  return {};
}

vb::Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string_view what) {
  // O_NONBLOCK: a FIFO swapped in after any earlier look must not block the open either.
  const ClosedOnExit file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return vb::os_error(unable("open", path, std::strerror(errno)));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return vb::os_error(unable("open", path, std::strerror(errno)));
  if (std::optional<std::string> reason = special_file_reason(info.st_mode))
    return vb::os_error(unable("open", path, *reason));
  if (static_cast<std::size_t>(info.st_size) > max_bytes)
    return too_large(path, what, std::to_string(info.st_size), max_bytes);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    vb::cancellation::stop_point();  // a slow or remote disk can take longer than a second
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return vb::os_error(unable("read", path, std::strerror(errno)));
    }
    if (got == 0) break;
    // A file that grows while it is read, or one whose size fstat does not know (/proc).
    if (bytes.size() + static_cast<std::size_t>(got) > max_bytes)
      return too_large(path, what, "more than " + std::to_string(max_bytes), max_bytes);
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace vorantis
