// Texts from Python that go on to libsaal or a parser: a NUL byte would silently end them early
// (libsaal reads to the first NUL), so it is refused instead; a path that a text buffer would cut
// could name another file, so it is refused too.
#pragma once

#include <string>
#include <string_view>

#include "src/foundation/outcome.hpp"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {

inline vb::Result<void> refuse_nul_byte(std::string_view text, std::string_view argument) {
  if (text.find('\0') != std::string_view::npos)
    return vb::value_error("argument '" + std::string(argument) + "': embedded null character");
  return {};
}

// A NUL byte, then a path longer than a libsaal text buffer holds (512 bytes).
inline vb::Result<void> refuse_unpassable_path(std::string_view path, std::string_view argument) {
  if (auto refused = refuse_nul_byte(path, argument); !refused.ok()) return refused;
  if (path.size() > kSaalTextCapacity)
    return vb::value_error("argument '" + std::string(argument) + "': a path longer than " +
                           std::to_string(kSaalTextCapacity) + " bytes cannot be passed on (got " +
                           std::to_string(path.size()) + ")");
  return {};
}

}  // namespace vorantis
