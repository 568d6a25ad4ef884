/*
 * Hands out keys from one counter that starts at 1, and keeps one live-entry count per StoreId
 * value.
 */
#include "common/key_store.hpp"

namespace saal {
namespace {
std::atomic<int64_t> g_next_key{1};
std::atomic<int64_t> g_live[5];
}  // namespace

int64_t next_key() noexcept { return g_next_key.fetch_add(1, std::memory_order_relaxed); }

std::atomic<int64_t>& live_count(StoreId store) noexcept { return g_live[static_cast<int>(store)]; }

}  // namespace saal
