// The keyed stores (TLE, SGP4, external ephemeris, observation): hash maps sharded 64 ways, each
// shard under a shared mutex. Lookups copy the entry's shared pointer under the lock and do their
// work outside it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace saal {

enum class StoreId : int { Tle = 1, Sgp4 = 2, ExtEph = 3, Obs = 4 };

// Process-wide key counter shared by the TLE, external-ephemeris and observation adds.
int64_t next_key() noexcept;

// Live entries per store, for DiagGetLiveKeyCount.
std::atomic<int64_t>& live_count(StoreId store) noexcept;

template <class Entry, StoreId Id>
class KeyStore {
 public:
  using Ptr = std::shared_ptr<Entry>;

  // Never destroyed: releases made while the host process shuts down stay valid.
  static KeyStore& instance() {
    static KeyStore* store = new KeyStore;
    return *store;
  }

  int64_t add(Ptr entry) {
    const int64_t key = next_key();
    insert(key, std::move(entry));
    return key;
  }

  // Adds under a given key; false when the key is already present.
  bool insert(int64_t key, Ptr entry) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mutex);
    if (!s.map.emplace(key, std::move(entry)).second) return false;
    live_count(Id).fetch_add(1, std::memory_order_relaxed);
    return true;
  }

  Ptr find(int64_t key) const {
    const Shard& s = shard(key);
    std::shared_lock lock(s.mutex);
    auto it = s.map.find(key);
    return it == s.map.end() ? Ptr() : it->second;
  }

  bool contains(int64_t key) const { return static_cast<bool>(find(key)); }

  // Removes and returns the entry, or null when the key is not live.
  Ptr take(int64_t key) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mutex);
    auto it = s.map.find(key);
    if (it == s.map.end()) return Ptr();
    Ptr entry = std::move(it->second);
    s.map.erase(it);
    live_count(Id).fetch_sub(1, std::memory_order_relaxed);
    return entry;
  }

  // First key whose entry satisfies pred, or 0. Scans every shard.
  template <class Pred>
  int64_t find_key_if(Pred&& pred) const {
    for (const Shard& s : shards_) {
      std::shared_lock lock(s.mutex);
      for (const auto& [key, entry] : s.map)
        if (pred(*entry)) return key;
    }
    return 0;
  }

  // Runs fn(entry) under the shard's exclusive lock (in-place changes); false when not live.
  template <class Fn>
  bool modify(int64_t key, Fn&& fn) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mutex);
    auto it = s.map.find(key);
    if (it == s.map.end()) return false;
    fn(*it->second);
    return true;
  }

  // Serialises check-then-add sequences (the NoDuplicates key mode).
  std::mutex& add_mutex() { return add_mutex_; }

 private:
  KeyStore() = default;

  // Each shard on cache lines of its own: threads working on keys of neighbouring shards would
  // otherwise pass one line back and forth on every lock and unlock (128 bytes: the pair of
  // lines x86 processors fetch together).
  struct alignas(128) Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<int64_t, Ptr> map;
  };

  static std::size_t index(int64_t key) { return static_cast<std::size_t>(static_cast<uint64_t>(key) % 64u); }
  Shard& shard(int64_t key) { return shards_[index(key)]; }
  const Shard& shard(int64_t key) const { return shards_[index(key)]; }

  std::array<Shard, 64> shards_;
  std::mutex add_mutex_;
};

}  // namespace saal
