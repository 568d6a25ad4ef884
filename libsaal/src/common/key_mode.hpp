// The process-wide key mode: 0 NoDuplicates, 1 DirectMemoryAccess.
#pragma once

#include <atomic>
#include <cstdint>

namespace saal {

inline constexpr int32_t kNoDuplicates = 0;
inline constexpr int32_t kDirectMemoryAccess = 1;

std::atomic<int32_t>& key_mode() noexcept;

}  // namespace saal
