// The worker pool of a process forked after the global pool was built. A fork keeps only the
// forking thread, and oneTBB cannot bring its workers back in the child, so the child's first
// parallel operation builds this plain pool of the same size instead. It is never destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vb::pool {

// The pool of the current process, built on first use with `size` threads (the calling thread
// counts as one). An internal abort when a worker cannot be started; none is then left running.
class ForkedPool;
ForkedPool& forked_pool(uint64_t size, std::size_t stack_bytes);

// Runs body(i) for i in [0, n) on the pool and waits; the first exception thrown by a body stops
// the rest and is rethrown here. A call from inside a body runs inline.
void run_on(ForkedPool& pool, std::size_t n, const std::function<void(std::size_t)>& body);

}  // namespace vb::pool
