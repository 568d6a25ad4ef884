// Column codes that the TLE reader and writer share: the checksum and Alpha-5 satellite numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace saal::tle_codes {

// (sum of the digits of columns 1-68, plus 1 per '-') mod 10.
int checksum(std::string_view first_68_columns) noexcept;

// Value of an Alpha-5 letter (A = 10 ... Z = 33, I and O skipped), or nothing.
std::optional<int> alpha5_letter_value(char letter) noexcept;

// The letter for a value 10..33.
char alpha5_letter(int value) noexcept;

}  // namespace saal::tle_codes
