// A TLE file (the input's bytes) read by the extension's own reader: layout from the second line,
// a byte-order mark, CRLF ends, blank and NUL-holding lines and sets libsaal refuses. Whatever the
// bytes, the reader gives a catalog of one set per record or an error naming the file, and leaves
// no key registered once the catalog is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "libsaal/fuzz/input_file.hpp"
#include "saal/DllMain.h"
#include "src/catalogs/tle_file.hpp"

namespace {

constexpr int32_t kTleStore = 1;

std::size_t line_count(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t lines = 1;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\n') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = input_file_path(data, size);
  const int64_t keys_before = DiagGetLiveKeyCount(kTleStore);
  {
    vb::Result<vorantis::TLECatalog> catalog = vorantis::tle_catalog_from_tle_file(path);
    if (catalog.ok()) {
      // Every record became one entry (ids are fresh), so the lines split evenly into sets.
      std::string_view text(reinterpret_cast<const char*>(data), size);
      if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
      const std::size_t lines = line_count(text);
      const std::size_t sets = catalog.value().tles.size();
      if (sets == 0 || (lines != 2 * sets && lines != 3 * sets)) std::abort();
      if (catalog.value().name != path) std::abort();
    } else {
      const vb::Error& error = catalog.error();
      const bool names_the_file = error.message.starts_with("Invalid TLE format: " + path) ||
                                  error.message.starts_with(path + ", lines ");
      if (error.kind != vb::ErrorKind::ValueError || !names_the_file) std::abort();
    }
  }
  if (DiagGetLiveKeyCount(kTleStore) != keys_before) std::abort();  // the catalog released its sets
  return 0;
}
