/*
 * Calls SGP4 on a satellite already registered under `key`. One call propagates it to a UTC day
 * count and fills a zeroed 64-slot array; the other moves its element set to a new epoch and
 * returns the two lines. A nonzero status returns the error built from libsaal's last-error text.
 */
#include "src/propagation/sgp4_calls.hpp"

#include "saal/Sgp4Prop.h"
#include "src/exceptions/saal_error.hpp"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {

vb::Result<std::array<double, 64>> sgp4_prop_all(int64_t key, double ds50_utc) {
  std::array<double, 64> out{};
  // The output array starts zeroed, so no slot returns uninitialised memory.
  if (Sgp4PropAll(key, 1, ds50_utc, out.data()) != 0) return value_error_from_last_error();
  return out;
}

vb::Result<std::pair<std::string, std::string>> sgp4_reepoch_tle(int64_t key, double ds50_utc) {
  SaalTextBuffer line_1, line_2;
  if (Sgp4ReepochTLE(key, ds50_utc, line_1.data(), line_2.data()) != 0) return value_error_from_last_error();
  // Each buffer is read only up to its first NUL, with invalid UTF-8 replaced. Blanks are then cut
  // from both ends, so padded lines compare equal to typed ones.
  return std::pair{trim(saal_string_to_string(line_1)), trim(saal_string_to_string(line_2))};
}

}  // namespace vorantis
