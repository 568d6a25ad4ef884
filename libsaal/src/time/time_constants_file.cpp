// Loading the time-constants file and asking whether one was loaded.
#include "saal/TimeFunc.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "common/regular_file.hpp"
#include "time/time_constants_parser.hpp"
#include "time/time_constants_table.hpp"

namespace saal::timescales {
namespace {

constexpr std::string_view kFn = "TConLoadFile";
// 64 MiB, the limit named in both messages below.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

std::string errno_text(int error) { return std::system_category().message(error); }

// The whole file, or nullopt with the last-error text set.
std::optional<std::string> read_whole_file(const std::string& path) {
  const OpenedFile file = open_regular_file(path);
  if (file.fd < 0) {
    fail(kFn, "cannot open ", quoted(path), ": ", file.reason);
    return std::nullopt;
  }
  // The size reported at open is checked before any byte is read.
  if (static_cast<std::size_t>(file.size) > kMaxFileBytes) {
    fail(kFn, quoted(path), ": larger than 64 MiB");
    return std::nullopt;
  }
  std::string bytes;
  // The file is read in 64 KiB pieces into a buffer on the stack.
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) continue;
      fail(kFn, quoted(path), ": read error: ", errno_text(errno));
      return std::nullopt;
    }
    // A read of zero bytes is end of file.
    if (n == 0) break;
    // Also guards files that grow while read and files whose size fstat does not know (/proc).
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      fail(kFn, quoted(path), ": larger than 64 MiB");
      return std::nullopt;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace
}  // namespace saal::timescales

extern "C" {

// Returns 0 when the table is published and 1 when the file cannot be read; a parse failure
// returns whatever fail gives. The file is read and parsed in full before publish_table, so a bad
// file never replaces the table already published.
SAAL_API int32_t TConLoadFile(const char* path) {
  using namespace saal::timescales;
  return saal::status_call(kFn, [&]() -> int32_t {
    // A null path is treated as the empty path.
    const std::string path_text = path != nullptr ? path : "";
    const std::optional<std::string> bytes = read_whole_file(path_text);
    if (!bytes) return 1;
    ParsedTimeConstants parsed = parse_time_constants(*bytes);
    // The parser's error text begins with " line N: " or ": ", so it reads naturally after the
    // quoted path.
    if (!parsed.table) return saal::fail(kFn, saal::quoted(path_text), parsed.error);
    publish_table(std::move(parsed.table));
    return 0;
  });
}

SAAL_API int32_t IsTConFileLoaded(void) { return saal::timescales::table_loaded() ? 1 : 0; }

}  // extern "C"
