// Texts from Python that go on to libsaal or a parser: a NUL byte would silently end them early
// (libsaal reads to the first NUL), so it is refused instead.
#pragma once

#include <string>
#include <string_view>

#include "binding/vb/outcome.hpp"

namespace vorantis {

inline vb::Result<void> refuse_nul_byte(std::string_view text, std::string_view argument) {
  if (text.find('\0') != std::string_view::npos)
    return vb::value_error("argument '" + std::string(argument) + "': embedded null character");
  return {};
}

}  // namespace vorantis
