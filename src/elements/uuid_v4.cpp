#include "src/elements/uuid_v4.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include "src/foundation/outcome.hpp"

namespace vorantis {
namespace {

using RandomBytes = std::array<unsigned char, 16>;

// getrandom never returns short for up to 256 bytes once the pool is initialised, but it may be
// interrupted by a signal or be missing on an old kernel (ENOSYS): then /dev/urandom is used.
bool fill_from_getrandom(std::span<unsigned char> bytes, int& error) {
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

bool fill_from_urandom(std::span<unsigned char> bytes, int& error) {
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

template <std::size_t N>
void fill_or_abort(std::array<unsigned char, N>& bytes) {
  int error = 0;
  if (fill_from_getrandom(bytes, error)) return;
  if (fill_from_urandom(bytes, error)) return;
  vb::abort("Unable to read random bytes for a UUID: " + std::system_category().message(error));
}

// Random bytes are fetched from the system a few hundred at a time: one system call per id cost
// more than reading the rest of a set. A forked child must not hand out its parent's unread bytes
// (two processes would make the same ids), so a fork makes every buffer stale.
std::atomic<uint64_t> g_fork_generation{0};
void after_fork_in_child() { g_fork_generation.fetch_add(1, std::memory_order_relaxed); }
const bool g_fork_handler_installed = [] { return pthread_atfork(nullptr, nullptr, &after_fork_in_child) == 0; }();

struct RandomPool {
  std::array<unsigned char, 256> bytes{};
  std::size_t used = sizeof(bytes);
  uint64_t generation = 0;
};

RandomBytes random_bytes() {
  thread_local RandomPool pool;
  const uint64_t generation = g_fork_generation.load(std::memory_order_relaxed);
  if (!g_fork_handler_installed || pool.generation != generation || pool.used + 16 > pool.bytes.size()) {
    if (!g_fork_handler_installed) {
      RandomBytes bytes{};
      fill_or_abort(bytes);
      return bytes;
    }
    fill_or_abort(pool.bytes);
    pool.used = 0;
    pool.generation = generation;
  }
  RandomBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = pool.bytes[pool.used + i];
  // Handed-out bytes are cleared so the pool never holds an id that was given away.
  for (std::size_t i = 0; i < bytes.size(); ++i) pool.bytes[pool.used + i] = 0;
  pool.used += bytes.size();
  return bytes;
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
