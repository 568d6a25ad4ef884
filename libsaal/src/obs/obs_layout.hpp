// The stored observation as libsaal hands it out: the 64-slot array, the field texts and the CSV
// line. One numbering serves the array slots and the field indices.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "obs/b3_observation.hpp"

namespace saal::obs {

inline constexpr int kFieldCount = 15;  // indices 0-14; array slots 15-63 are always 0

std::array<double, 64> observation_array(const B3Observation& ob);

// Field `index` (0-14) as text: "" for a measurand the card does not hold; nothing for another index.
std::optional<std::string> field_text(const B3Observation& ob, int index);

// The fifteen fields comma-separated, the time as YYYY-MM-DDTHH:MM:SS.sss from the card's own fields.
std::string csv_line(const B3Observation& ob);

}  // namespace saal::obs
