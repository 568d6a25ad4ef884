// libsaal's process-wide key mode, read and set from Python.
#pragma once

#include "src/foundation/outcome.hpp"
#include "src/enums/saal_key_mode.hpp"

namespace vorantis {

SAALKeyMode get_key_mode();
vb::Result<void> set_all_key_mode(int32_t code);
vb::Result<void> set_key_mode(SAALKeyMode mode);

}  // namespace vorantis
