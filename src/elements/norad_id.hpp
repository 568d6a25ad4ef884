// The NORAD number that stands for "none given".
#pragma once

#include <cstdint>

namespace vorantis {

inline constexpr int32_t kNoNoradId = 99999;

}  // namespace vorantis
