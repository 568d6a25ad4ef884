/*
 * Sets libsaal's process-wide JPL ephemeris file and reads Sun and Moon positions from it. The
 * path is checked for NUL bytes, length and file type before libsaal sees it, so such paths never
 * reach libsaal. Positions come from one libsaal call, and a nonzero status becomes an error
 * carrying libsaal's text.
 */
#include "src/saal/astro_func_interface/jpl_ephemeris.hpp"

#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"
#include "src/exceptions/saal_error.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/saal/get_set_string/file_argument.hpp"
#include "src/saal/get_set_string/text_argument.hpp"

namespace vorantis {

vb::Result<void> set_jpl_ephemeris_file_path(const std::string& jpl_path) {
  // A path longer than the text buffer is refused here, so the SaalTextBuffer below never
  // truncates it.
  if (auto refused = refuse_unpassable_path(jpl_path, "jpl_path"); !refused.ok()) return refused;
  if (auto refused = refuse_special_file(jpl_path); !refused.ok()) return refused;
  const SaalTextBuffer path(jpl_path);
  // The span loaded is fixed, from 1960 day 1.0 to 2050 day 1.0, both converted to UTC day counts
  // by libsaal.
  const double start = YrDaysToUTC(1960, 1.0);
  const double stop = YrDaysToUTC(2050, 1.0);
  if (JplSetParameters(path.c_str(), start, stop) != 0) return saal_error_from_last_error();
  return {};
}

vb::Result<SunAndMoon> jpl_sun_and_moon(double ds50_utc) {
  SunAndMoon out;
  if (JplCompSunMoonPos(ds50_utc, out.sun.data(), out.moon.data()) != 0) return saal_error_from_last_error();
  return out;
}

vb::Result<std::tuple<std::vector<double>, std::vector<double>>> get_jpl_sun_and_moon_position(double ds50_utc) {
  auto positions = jpl_sun_and_moon(ds50_utc);
  // The error moves through unchanged, so the caller sees the same message as jpl_sun_and_moon
  // gives.
  if (!positions.ok()) return std::move(positions).error();
  const SunAndMoon& p = positions.value();
  // The fixed arrays are copied into vectors, which is the shape the Python side receives.
  return std::tuple{std::vector<double>(p.sun.begin(), p.sun.end()), std::vector<double>(p.moon.begin(), p.moon.end())};
}

}  // namespace vorantis
