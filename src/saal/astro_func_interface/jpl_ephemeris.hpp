// The JPL ephemeris file (libsaal's process-wide setting) and the Sun and Moon positions read from
// it. A file that cannot be used, or a time it does not cover, is an error: positions are never
// silently zero.
#pragma once

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// Loads the SPK file for 1960 day 1.0 to 2050 day 1.0 (UTC). A path holding a NUL byte or longer
// than 512 bytes is a ValueError (a cut path could name another file), one naming no regular file
// (a FIFO, a device, a directory) an OSError; a file libsaal refuses is a
// SAALError with its text, and the previously loaded file stays in use.
vb::Result<void> set_jpl_ephemeris_file_path(const std::string& jpl_path);

struct SunAndMoon {
  std::array<double, 3> sun{};   // km, TEME of date, geocentric
  std::array<double, 3> moon{};  // km, TEME of date, geocentric
};

// SAALError with libsaal's text when no file is loaded or the time is outside it.
vb::Result<SunAndMoon> jpl_sun_and_moon(double ds50_utc);

// The Python form: (sun list of 3, moon list of 3).
vb::Result<std::tuple<std::vector<double>, std::vector<double>>> get_jpl_sun_and_moon_position(double ds50_utc);

}  // namespace vorantis
