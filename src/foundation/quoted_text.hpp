// A caller's text inside a message: whole when short, otherwise its start and its length, so that
// a megabyte pasted by mistake gives a message that still reads on one screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vb {

// Characters of a refused text a message shows at most.
inline constexpr std::size_t kQuotedCharacters = 80;

// "'<text>'" for a text of at most 80 characters; "'<its first 80>...' (<n> characters)" for a
// longer one. Characters are counted as UTF-8 code points (as Python's len counts the str the
// text came from) and the cut never splits one.
std::string quoted_text(std::string_view text);

}  // namespace vb
