// The process-wide worker pool behind every parallel operation (oneTBB underneath). Its size is
// fixed when it is first used, or beforehand by set_thread_count; it is never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vb::pool {

inline constexpr uint64_t kMaxThreads = 65535;

// Where the size comes from when none is requested: the environment settings, else the number
// of processors available to the process.
struct SizeInputs {
  const char* thread_count_setting = nullptr;     // VORANTIS_NUM_THREADS
  const char* processor_count_setting = nullptr;  // VORANTIS_NUM_CPUS
  uint64_t available_processors = 1;
};
uint64_t resolve_size(uint64_t requested, const SizeInputs& inputs);
SizeInputs environment_inputs();

// Builds the pool with `count` workers (0: the default size). Fails when the pool already exists
// or its workers cannot be started; the text says why.
std::optional<std::string> build(uint64_t count);
// Whether the pool exists (a build that failed leaves it unbuilt).
bool built();
// The pool's size, building it with the default size on first use.
uint64_t size();

// Runs body(i) for i in [0, n) on the pool and waits. An exception thrown by a body (an internal
// abort included) cancels the rest and is rethrown on the calling thread. When the call the loop
// belongs to is asked to stop (vb::cancellation), the indices not yet begun are skipped and
// cancellation::Stopped is thrown once the running ones have ended.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body);

// Maps each index to an optional result in parallel and keeps the present ones in index order,
// so the output never depends on the thread count.
template <class R, class F>
std::vector<R> ordered_collect(std::size_t n, F&& produce) {
  std::vector<std::optional<R>> slots(n);
  parallel_for(n, [&](std::size_t i) { slots[i] = produce(i); });
  std::vector<R> out;
  out.reserve(n);
  for (auto& slot : slots)
    if (slot) out.push_back(std::move(*slot));
  return out;
}

}  // namespace vb::pool
