// The ISO 8601 text form of calendar components, shared by TimeComponents, Epoch and the plot
// epochs, and the lenient reader behind TimeComponents.from_iso and Epoch.from_iso.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/foundation/outcome.hpp"
#include "src/time/time_components.hpp"

namespace vorantis {

// YYYY-MM-DDTHH:MM:SS.sss as printf's %04d-%02d-%02dT%02d:%02d:%06.3f writes it: no carry, so a
// second of 59.9996 is written 60.000; no zone suffix.
std::string time_components_iso_text(const TimeComponents& components);

// Splits at 'T', '-' and ':' (every 'Z' of the time part dropped) and reads year, month, day, hour,
// minute as 32-bit integers and the second as a float. A missing or unreadable piece is a
// ValueError naming it (the text is the caller's input, so it is not treated as a broken invariant).
vb::Result<TimeComponents> time_components_from_iso(std::string_view text);

// The second's syntax: an optional sign, then a decimal number with optional fraction and exponent,
// or inf, infinity or nan in any letter case; no blanks. Numbers beyond the double range become
// infinite or zero; anything else gives nothing.
std::optional<double> read_float(std::string_view text);

// The second as the shortest decimal that reads back as the same double, never in exponent form:
// 7.0 -> "7", 1e-7 -> "0.0000001".
std::string shortest_fixed_decimal(double value);

}  // namespace vorantis
