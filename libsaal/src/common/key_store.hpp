// The keyed stores (TLE, SGP4, external ephemeris, observation): hash maps sharded 64 ways, each
// shard under a shared mutex. Lookups copy the entry's shared pointer under the lock and do their
// work outside it. Each shard counts the exclusive sections it has run, so a thread that read an
// entry before can tell, from one load, that nothing in the shard has changed since.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "common/fork_step.hpp"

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
    s.written();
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

  // find() for n keys into out[0..n), each shard locked once for all its keys (a catalog's worth
  // of keys would otherwise take and release a lock per key). The index of the first key not
  // live, or n.
  std::size_t find_many(const int64_t* keys, std::size_t n, Ptr* out) const {
    std::array<std::size_t, 65> starts{};
    for (std::size_t i = 0; i < n; ++i) ++starts[index(keys[i]) + 1];
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<std::size_t> by_shard(n);
    std::array<std::size_t, 64> next{};
    for (std::size_t k = 0; k < 64; ++k) next[k] = starts[k];
    for (std::size_t i = 0; i < n; ++i) by_shard[next[index(keys[i])]++] = i;
    std::size_t first_missing = n;
    for (std::size_t k = 0; k < 64; ++k) {
      if (starts[k] == starts[k + 1]) continue;
      std::shared_lock lock(shards_[k].mutex);
      for (std::size_t j = starts[k]; j < starts[k + 1]; ++j) {
        const std::size_t i = by_shard[j];
        auto it = shards_[k].map.find(keys[i]);
        if (it == shards_[k].map.end()) first_missing = std::min(first_missing, i);
        else out[i] = it->second;
      }
    }
    return first_missing;
  }

  // The entry under `key`, or null, with neither the shard's lock nor any shared count touched
  // while the shard is unchanged: each thread keeps its last few lookups with the shard's write
  // count, and any add, removal or change in the shard sends it back to the locked lookup. Readers
  // of one shared entry thus only load. The pointer stays valid under the stores' contract:
  // nobody removes or changes an entry while another thread reads it.
  const Entry* find_unshared(int64_t key) const {
    struct Kept {
      int64_t key = 0;
      uint64_t writes = 0;
      const Entry* entry = nullptr;
    };
    static thread_local std::array<Kept, 4> kept{};
    static thread_local std::size_t next = 0;
    const Shard& s = shard(key);
    const uint64_t writes = s.writes.load(std::memory_order_acquire);
    for (const Kept& k : kept)
      if (k.entry && k.key == key && k.writes == writes) return k.entry;
    std::shared_lock lock(s.mutex);
    auto it = s.map.find(key);
    if (it == s.map.end()) return nullptr;
    // Read under the lock, the count names exactly the map this lookup saw.
    kept[next] = Kept{key, s.writes.load(std::memory_order_relaxed), it->second.get()};
    next = (next + 1) % kept.size();
    return it->second.get();
  }

  // Exclusive sections run so far (adds, removals, changes), for DiagGetStoreWriteCount.
  uint64_t writes() const {
    uint64_t total = 0;
    for (const Shard& s : shards_) total += s.writes.load(std::memory_order_relaxed);
    return total;
  }

  // Removes and returns the entry, or null when the key is not live.
  Ptr take(int64_t key) {
    Shard& s = shard(key);
    std::unique_lock lock(s.mutex);
    auto it = s.map.find(key);
    if (it == s.map.end()) return Ptr();
    Ptr entry = std::move(it->second);
    s.map.erase(it);
    s.written();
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
    s.written();
    return true;
  }

  // Serialises check-then-add sequences (the NoDuplicates key mode).
  std::mutex& add_mutex() { return add_mutex_; }

  // Every lock of the store at a fork (common/fork_guard.cpp). The add lock comes first, as the
  // check-then-add sequences take it before a shard's; the shards are never held two at a time.
  void fork_step(ForkStep step) {
    if (step == ForkStep::Parent) {
      for (auto s = shards_.rbegin(); s != shards_.rend(); ++s) fork_step_on(s->mutex, step);
      fork_step_on(add_mutex_, step);
      return;
    }
    fork_step_on(add_mutex_, step);
    for (Shard& s : shards_) fork_step_on(s.mutex, step);
  }

 private:
  KeyStore() = default;

  // Each shard on cache lines of its own: threads working on keys of neighbouring shards would
  // otherwise pass one line back and forth on every lock and unlock (128 bytes: the pair of
  // lines x86 processors fetch together).
  struct alignas(128) Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<int64_t, Ptr> map;
    // On a line of its own: lookups that take the lock must not disturb readers that only load it.
    alignas(128) std::atomic<uint64_t> writes{0};
    // Called under the exclusive lock, after the change.
    void written() { writes.store(writes.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  };

  static std::size_t index(int64_t key) { return static_cast<std::size_t>(static_cast<uint64_t>(key) % 64u); }
  Shard& shard(int64_t key) { return shards_[index(key)]; }
  const Shard& shard(int64_t key) const { return shards_[index(key)]; }

  std::array<Shard, 64> shards_;
  std::mutex add_mutex_;
};

}  // namespace saal
