// SAALError, the system's own exception: a failure reported with libsaal's text; and the error
// values that carry libsaal's text for the calling thread's last failure.
#pragma once

#include <string>

#include "src/foundation/outcome.hpp"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {

inline vb::Error saal_error_from_message(std::string message) { return vb::saal_error(std::move(message)); }

// Read right after the failed call: a later libsaal call may replace the text.
inline vb::Error saal_error_from_last_error() { return saal_error_from_message(saal_last_error_text()); }
inline vb::Error value_error_from_last_error() { return vb::value_error(saal_last_error_text()); }

}  // namespace vorantis
