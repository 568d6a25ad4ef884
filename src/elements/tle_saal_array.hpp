// A TLE record in libsaal's form: the 64-slot number array and the classification/designator
// text, as registration and printing both build them, and the registration itself.
#pragma once

#include <array>
#include <string>

#include "saal/Tle.h"
#include "src/foundation/outcome.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

// Indexed by the slots of libsaal's header (TLE_SLOT_*).
using TleNumberArray = std::array<double, 64>;

// AToN of the semi-major axis; for Kozai sets (type 0) then BrouwerToKozai.
double tle_mean_motion(const TLE& tle);

// The zero-filled array with every written slot filled from the record.
TleNumberArray tle_number_array(const TLE& tle);

// The classification letter followed by the whole designator, as it reads back from a
// 513-byte libsaal buffer (cut to 512 bytes, ended at a NUL).
std::string tle_text_fields(const TLE& tle);

// Registers the record; on success its key is set. A refusal leaves the key untouched and
// returns libsaal's text (or the frame refusal) as a ValueError.
vb::Result<void> tle_add_to_saal(TLE& tle);

// A 64-bit float as a 32-bit signed integer: saturating at the limits, NaN giving 0.
int32_t saturating_int32(double value);

}  // namespace vorantis
