// Thin wrappers around the SGP4 calls that several operations share; a failure comes back as an
// error value holding libsaal's text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// Sgp4PropAll with a UTC day count: all 64 output slots (mean elements in 15-20).
vb::Result<std::array<double, 64>> sgp4_prop_all(int64_t key, double ds50_utc);

// Sgp4ReepochTLE: the registered set moved to a new epoch, as two lines trimmed at both ends.
vb::Result<std::pair<std::string, std::string>> sgp4_reepoch_tle(int64_t key, double ds50_utc);

}  // namespace vorantis
