// The worker pool of a process forked after the global pool was built. A fork keeps only the
// forking thread, and oneTBB cannot bring its workers back in the child, so the child's first
// parallel operation builds this plain pool of the same size instead. It is never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vb::pool {

// The pool of the current process, built on first use with `size` threads (the calling thread
// counts as one). An internal abort when a worker cannot be started; none is then left running.
class ForkedPool;
ForkedPool& forked_pool(uint64_t size, std::size_t stack_bytes);

// Runs body(i) for i in [0, n) on the pool and waits; the first exception thrown by a body stops
// the rest and is rethrown here. A call from inside a body runs inline.
void run_on(ForkedPool& pool, std::size_t n, const std::function<void(std::size_t)>& body);

// Starts `count` threads with `stack_bytes` of stack, keeps them all alive at once, then stops
// and joins them. A pool whose workers another library starts on threads of its own (where a
// failed start cannot be caught) is built only after this has shown the system can run them.
// The text names the OS error when a thread cannot be started; none is then left running.
std::optional<std::string> try_start_threads(uint64_t count, std::size_t stack_bytes);

}  // namespace vb::pool
