// Reading one two-line element set into the 64-slot number array and the 13-byte text field.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace saal {

// On success: xa zeroed and filled with the set's slots, xs = column 8, columns 10-17 and four
// blanks. On failure: false, xa and xs unspecified, `reason` = "line <n> column(s) <a[-b]>: ...".
bool read_tle_lines(std::string_view line1, std::string_view line2, std::array<double, 64>& xa, std::string& xs,
                    std::string& reason);

}  // namespace saal
