// TLE text in and out: two element lines (and an optional name line) to a registered record, and
// a record printed back as two lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/foundation/outcome.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

// Parses two element lines through libsaal and registers the set under a new key and a new id.
// Lines that libsaal refuses, and a refused registration, come back as a ValueError with libsaal's
// text; so is a classification other than U, C or S, which libsaal itself lets through.
vb::Result<TLE> tle_parse_lines(std::string_view line_1, std::string_view line_2);

// Without line_3 the set is (line_1, line_2) and has no name. With line_3 the set is
// (line_2, line_3) and line_1 is the name line: a leading "0 " is dropped and the rest trimmed.
// A NUL byte in any given line is a ValueError naming that argument.
vb::Result<TLE> tle_from_lines(std::string_view line_1, std::string_view line_2,
                               std::optional<std::string_view> line_3);

// The name a name line gives.
std::string tle_name_from_line(std::string_view name_line);

// The record printed by libsaal (not read from the store), each line trimmed. A set libsaal cannot
// print (an epoch year outside 1957-2056, a satellite number above 339999, ...) is a ValueError
// carrying its text: such sets are built from a user's elements, so the refusal is about them.
vb::Result<std::pair<std::string, std::string>> tle_lines(const TLE& tle);

}  // namespace vorantis
