// An ISO 8601 text read by the extension's own reader (the input's bytes as the text). A text it
// refuses is a ValueError quoting it; components it reads, written in ISO form, read back as the
// same components (to the written millisecond) wherever that form can be read at all.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/time/iso_text.hpp"

namespace {

// Negative fields write a '-' that splits the date, and the second is written with three decimals.
bool writes_readably(const vorantis::TimeComponents& c) {
  return c.year >= 0 && c.month >= 0 && c.day >= 0 && c.hour >= 0 && c.minute >= 0 && std::isfinite(c.second) &&
         c.second >= 0.0 && c.second < 1e9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vb::Result<vorantis::TimeComponents> read = vorantis::time_components_from_iso(text);
  if (!read.ok()) {
    const vb::Error& error = read.error();
    if (error.kind != vb::ErrorKind::ValueError ||
        !error.message.starts_with("Cannot read the ISO 8601 text '" + std::string(text) + "': "))
      std::abort();
    return 0;
  }
  const vorantis::TimeComponents& c = read.value();
  if (!writes_readably(c)) return 0;
  const std::string written = vorantis::time_components_iso_text(c);
  vb::Result<vorantis::TimeComponents> again = vorantis::time_components_from_iso(written);
  if (!again.ok()) std::abort();
  const vorantis::TimeComponents& d = again.value();
  if (d.year != c.year || d.month != c.month || d.day != c.day || d.hour != c.hour || d.minute != c.minute ||
      !(std::fabs(d.second - c.second) <= 0.0005 + 1e-9 * c.second))
    std::abort();
  return 0;
}
