// Reads the text of a time-constants file (LEAP and UT1 rows) into a table, refusing the whole text
// at its first fault.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "time/time_constants_table.hpp"

namespace saal::timescales {

struct ParsedTimeConstants {
  std::unique_ptr<TimeConstantsTable> table;  // null on failure
  // On failure, what follows the quoted path in the message: " line <N>: <reason>" or
  // ": no LEAP or UT1 rows".
  std::string error;
};

ParsedTimeConstants parse_time_constants(std::string_view text);

}  // namespace saal::timescales
