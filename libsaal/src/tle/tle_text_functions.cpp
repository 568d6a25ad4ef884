// The exported line reader and writer: TleLinesToArray and TleGPArrayToLines.
#include "saal/Tle.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "tle/tle_reader.hpp"
#include "tle/tle_writer.hpp"

namespace {
// The reader and writer see a null pointer as an empty text.
std::string_view text_or_empty(const char* text) { return text ? std::string_view(text) : std::string_view(); }
// Writes an empty C string into a non-null buffer and does nothing for a null one.
void clear_text(char* out) {
  if (out) out[0] = '\0';
}
}  // namespace

extern "C" {

SAAL_API int32_t TleLinesToArray(const char* line1, const char* line2, double xa[64], char xs[513]) {
  // Cleared before the guarded body so that injected failures leave "" as well.
  clear_text(xs);
  return saal::status_call("TleLinesToArray", [&]() -> int32_t {
    // The reader fills a local zeroed array, so xa is written only on success.
    std::array<double, 64> slots{};
    std::string text, reason;
    if (!saal::read_tle_lines(text_or_empty(line1), text_or_empty(line2), slots, text, reason))
      return saal::fail("TleLinesToArray", reason);
    // A null xa skips the copy, but the text field is still returned.
    if (xa) std::copy(slots.begin(), slots.end(), xa);
    saal::copy_text_out(xs, text);
    return 0;
  });
}

SAAL_API int32_t TleGPArrayToLines(const double xa[64], const char* xs, char line1[513], char line2[513]) {
  // Both lines are cleared before the guarded body, so any failure leaves two empty strings.
  clear_text(line1);
  clear_text(line2);
  return saal::status_call("TleGPArrayToLines", [&]() -> int32_t {
    if (!xa) return saal::fail("TleGPArrayToLines", "number array missing");
    std::string l1, l2, reason;
    if (!saal::write_tle_lines(xa, text_or_empty(xs), l1, l2, reason)) return saal::fail("TleGPArrayToLines", reason);
    saal::copy_text_out(line1, l1);
    saal::copy_text_out(line2, l2);
    return 0;
  });
}

}  // extern "C"
