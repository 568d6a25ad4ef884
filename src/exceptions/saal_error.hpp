// SAALError, the system's own exception: a failure reported with libsaal's text.
#pragma once

#include <string>

#include "binding/vb/outcome.hpp"

namespace vorantis {

inline vb::Error saal_error_from_message(std::string message) { return vb::saal_error(std::move(message)); }

}  // namespace vorantis
