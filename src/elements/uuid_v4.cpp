#include "src/elements/uuid_v4.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "binding/vb/outcome.hpp"

namespace vorantis {
namespace {

using RandomBytes = std::array<unsigned char, 16>;

// getrandom never returns short for 16 bytes once the pool is initialised, but it may be
// interrupted by a signal or be missing on an old kernel (ENOSYS): then /dev/urandom is used.
bool fill_from_getrandom(RandomBytes& bytes, int& error) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

bool fill_from_urandom(RandomBytes& bytes, int& error) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  std::size_t filled = 0;
  bool ok = true;
  while (filled < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;
      ok = false;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return ok;
}

RandomBytes random_bytes() {
  RandomBytes bytes{};
  int error = 0;
  if (fill_from_getrandom(bytes, error)) return bytes;
  if (fill_from_urandom(bytes, error)) return bytes;
  vb::abort("Unable to read random bytes for a UUID: " + std::system_category().message(error));
}

}  // namespace

std::string new_uuid_v4() {
  RandomBytes bytes = random_bytes();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace vorantis
