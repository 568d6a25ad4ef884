// Thin access to libsaal's coordinate functions on raw numbers, in libsaal's own units. Outputs are
// zero-filled before each call and returned as libsaal leaves them (domain errors show as NaN).
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// Slots of the topocentric result, and the equinox codes of the right-ascension rotations.
inline constexpr uint64_t kTopoRa = 0, kTopoDec = 1, kTopoAz = 2, kTopoEl = 3, kTopoRange = 4, kTopoRaDot = 5,
                          kTopoDecDot = 6, kTopoAzDot = 7, kTopoElDot = 8, kTopoRangeDot = 9, kTopoSize = 10;
inline constexpr int64_t kEquinoxOfJ2000 = 2, kEquinoxOfDate = 1;

std::vector<double> teme_to_topo(double theta, double lat, std::array<double, 3> sen_pos,
                                 std::array<double, 3> sat_pos, std::array<double, 3> sat_vel);
std::vector<double> ra_dec_to_az_el_time(double ds50_utc, double lat, double lon, double ra, double dec);
std::vector<double> ra_dec_to_az_el(double theta, double lat, double lon, double ra, double dec);
std::vector<double> theta_teme_to_lla(double theta, std::array<double, 3> teme_pos);
std::vector<double> time_teme_to_lla(double ds50_utc, std::array<double, 3> teme_pos);
double mean_motion_to_sma(double mean_motion);

// Right ascension and declination of date to the given equinox and back. A code libsaal does not
// know is a SAALError with its text, never a silent (0, 0).
vb::Result<std::pair<double, double>> rotate_ra_dec_date_to_equinox(int32_t yr_of_equinox, double ds50_utc,
                                                                    double ra, double dec);
vb::Result<std::pair<double, double>> rotate_ra_dec_equinox_to_date(int32_t yr_of_equinox, double ds50_utc,
                                                                    double ra, double dec);
inline vb::Result<std::pair<double, double>> topo_date_to_equinox(int32_t yr_of_equinox, double ds50_utc, double ra,
                                                                  double dec) {
  return rotate_ra_dec_date_to_equinox(yr_of_equinox, ds50_utc, ra, dec);
}
inline vb::Result<std::pair<double, double>> topo_equinox_to_date(int32_t yr_of_equinox, double ds50_utc, double ra,
                                                                  double dec) {
  return rotate_ra_dec_equinox_to_date(yr_of_equinox, ds50_utc, ra, dec);
}

}  // namespace vorantis
