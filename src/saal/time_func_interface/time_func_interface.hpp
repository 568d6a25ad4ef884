// libsaal's time functions on raw day counts, and the loading of its time-constants file. Results
// come back exactly as libsaal gives them.
#pragma once

#include <cstdint>
#include <string>

#include "src/foundation/outcome.hpp"

namespace vorantis {

bool time_constants_loaded();
// The path goes to libsaal whole, whatever its length (it is never cut to a text buffer); a path
// with a NUL byte is a ValueError, one naming no regular file (a FIFO, a device, a directory) an
// OSError; a refusal is a SAALError with libsaal's text.
vb::Result<void> load_time_constants(std::string path);
double ds50_utc_to_ut1(double ds50_utc);
double get_fk4_greenwich_angle(double ds50_ut1);
double get_fk5_greenwich_angle(double ds50_ut1);
double ymd_components_to_ds50(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second);

}  // namespace vorantis
