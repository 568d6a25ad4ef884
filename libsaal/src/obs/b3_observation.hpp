// One B3 observation card as read: the card's own time fields beside the day count they give, and
// each measurand present only when the card's type carries it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace saal::obs {

struct B3Observation {
  char classification = 'U';  // column 1 as written
  int64_t satellite = 0;
  int32_t sensor = 0;
  // Time as the card writes it (UTC): the CSV form is built from these, never from the day count.
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t millisecond = 0;  // of the minute, 0..59999
  double ds50 = 0.0;
  int32_t type = 0;
  std::optional<double> elevation;        // deg
  std::optional<double> declination;      // deg
  std::optional<double> azimuth;          // deg
  std::optional<double> right_ascension;  // deg
  std::optional<double> range;            // km
  std::optional<double> range_rate;       // km/s
  std::optional<int32_t> equinox;         // 1 of date, 2 J2000
  std::optional<std::array<double, 3>> sensor_position;  // Earth-fixed, km
};

}  // namespace saal::obs
