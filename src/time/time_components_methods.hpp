// The Python surface of TimeComponents: fields, ISO text, repr and equality.
#pragma once

#include <cstdint>
#include <string>

#include "src/foundation/outcome.hpp"
#include "src/time/time_components.hpp"

namespace vorantis {

inline TimeComponents time_components_new(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                                          double second) {
  return TimeComponents{year, month, day, hour, minute, second};
}

// Refuses a text holding a NUL byte, or a malformed text, with a ValueError.
vb::Result<TimeComponents> time_components_from_iso_argument(std::string iso);

std::string time_components_to_iso(const TimeComponents& components);
std::string time_components_repr(const TimeComponents& components);

// Equal when the five integers match and the seconds differ by less than 2^-52; `!=` is its own
// test, so with a NaN second both are false.
bool time_components_equal(const TimeComponents& a, const TimeComponents& b);
bool time_components_not_equal(const TimeComponents& a, const TimeComponents& b);

}  // namespace vorantis
