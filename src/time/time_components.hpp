// A calendar date and time of day, in the field order of libsaal's calendar functions. No field is
// validated: month 13 or second 75.5 are kept and passed on as they are.
#pragma once

#include <cstdint>

namespace vorantis {

struct TimeComponents {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  double second = 0.0;
};

}  // namespace vorantis
