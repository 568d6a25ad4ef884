// Printing an element set (number array and text field) as two 69-column lines.
#pragma once

#include <string>
#include <string_view>

namespace saal {

// xs: byte 0 the classification, then the designator (trailing blanks ignored), as for the store.
// On failure: false, both lines empty and `reason` = "<field> <value> cannot be written (<columns>)".
bool write_tle_lines(const double* xa, std::string_view xs, std::string& line1, std::string& line2,
                     std::string& reason);

}  // namespace saal
