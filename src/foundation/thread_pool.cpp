#include "src/foundation/thread_pool.hpp"

#include "src/foundation/cancellation.hpp"
#include "src/foundation/forked_pool.hpp"
#include "src/foundation/loop_job.hpp"
#include "src/foundation/outcome.hpp"
#include "src/foundation/thread_limits.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

namespace vb::pool {
namespace {

constexpr std::size_t kDefaultStackBytes = 2u << 20;

struct Pool {
  uint64_t size = 0;
  pid_t owner = 0;  // the process that built it; a forked child works on a pool of its own
  std::unique_ptr<tbb::global_control> parallelism;
  std::unique_ptr<tbb::global_control> stack;
  std::unique_ptr<tbb::task_arena> arena;
};

std::atomic<Pool*> g_pool{nullptr};
std::mutex g_build_mutex;

// oneTBB does not survive a fork: in a child its workers are gone (whoever started them, this
// pool or another user of the library in the parent), so a forked child never uses it and works
// on a plain pool of the same size instead. A build under way in another thread at the fork is
// waited for, so that the child never finds the build lock held by a thread it does not have.
std::atomic<bool> g_in_forked_child{false};
const bool g_fork_watch = [] {
  pthread_atfork([] { g_build_mutex.lock(); }, [] { g_build_mutex.unlock(); },
                 [] {
                   new (&g_build_mutex) std::mutex;  // the child's only thread is the one that forked
                   g_in_forked_child.store(true, std::memory_order_relaxed);
                 });
  return true;
}();

bool uses_forked_pool(const Pool& pool) { return pool.owner != getpid() || pool.arena == nullptr; }

// A decimal unsigned integer: an optional leading '+' and digits only.
std::optional<uint64_t> parse_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view s(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return value;
}

uint64_t available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint64_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<uint64_t>(online) : 1;
}

std::size_t stack_bytes() {
  auto value = parse_count(std::getenv("VORANTIS_MIN_STACK"));
  if (value && *value > 0) return static_cast<std::size_t>(*value);
  return kDefaultStackBytes;
}

// Whether `workers` threads can run beside the caller, shown by really starting them. A count
// beyond what the system's limits leave beside the tasks already running is refused up front,
// so that the trial never takes the machine's last free threads from other processes on its way
// to failing.
std::optional<std::string> check_workers_can_start(uint64_t workers) {
  if (auto refused = refuse_beyond_limits(workers, read_limit_inputs(stack_bytes()))) return refused;
  return try_start_threads(workers, stack_bytes());
}

// Occupies `count` threads of the arena at once, so every worker has really started. Those that
// arrive sleep, leaving the processors to the workers still starting.
void start_all_workers(tbb::task_arena& arena, uint64_t count) {
  std::latch all_arrived(static_cast<std::ptrdiff_t>(count));
  arena.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<uint64_t>(0, count, 1),
        [&](const tbb::blocked_range<uint64_t>&) { all_arrived.arrive_and_wait(); },
        tbb::simple_partitioner());
  });
}

std::optional<std::string> build_locked(uint64_t requested, bool wait_for_workers) {
  if (g_pool.load(std::memory_order_acquire) != nullptr)
    return std::string("the global thread pool has already been initialized");
  auto pool = std::make_unique<Pool>();
  pool->size = resolve_size(requested, environment_inputs());
  pool->owner = getpid();
  if (g_in_forked_child.load(std::memory_order_relaxed)) {
    if (wait_for_workers) forked_pool(pool->size, stack_bytes());
    g_pool.store(pool.release(), std::memory_order_release);
    return std::nullopt;
  }
  // oneTBB starts its workers on threads of its own, where a failed start ends the process; it is
  // handed the pool only once the same number of threads has been seen to start.
  if (auto failure = check_workers_can_start(pool->size)) return failure;
  try {
    // Every one of the pool's threads is a worker: the calling thread of a loop only hands the
    // loop out and waits, free to answer Ctrl-C. The arena keeps a slot for it beside them.
    const uint64_t slots = pool->size + 1;
    pool->stack = std::make_unique<tbb::global_control>(tbb::global_control::thread_stack_size, stack_bytes());
    if (slots > static_cast<uint64_t>(tbb::this_task_arena::max_concurrency()))
      pool->parallelism = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                                static_cast<std::size_t>(slots));
    pool->arena = std::make_unique<tbb::task_arena>(static_cast<int>(slots));
    pool->arena->initialize();
    if (wait_for_workers) start_all_workers(*pool->arena, slots);
  } catch (const std::exception& e) {
    return std::string("could not start the thread pool: ") + e.what();
  }
  g_pool.store(pool.release(), std::memory_order_release);  // kept for the life of the process
  return std::nullopt;
}

Pool& ensure_pool() {
  if (Pool* pool = g_pool.load(std::memory_order_acquire)) return *pool;
  std::lock_guard lock(g_build_mutex);
  if (Pool* pool = g_pool.load(std::memory_order_acquire)) return *pool;
  if (auto failure = build_locked(0, false)) vb::abort("could not build the global thread pool: " + *failure);
  return *g_pool.load(std::memory_order_acquire);
}

}  // namespace

uint64_t resolve_size(uint64_t requested, const SizeInputs& inputs) {
  uint64_t size = requested;
  if (size == 0) {
    auto threads = parse_count(inputs.thread_count_setting);
    if (threads) {
      size = *threads >= 1 ? *threads : inputs.available_processors;
    } else {
      auto processors = parse_count(inputs.processor_count_setting);
      size = (processors && *processors >= 1) ? *processors : inputs.available_processors;
    }
  }
  if (size == 0) size = 1;
  return size < kMaxThreads ? size : kMaxThreads;
}

SizeInputs environment_inputs() {
  return {std::getenv("VORANTIS_NUM_THREADS"), std::getenv("VORANTIS_NUM_CPUS"), available_processors()};
}

std::optional<std::string> build(uint64_t count) {
  std::lock_guard lock(g_build_mutex);
  return build_locked(count, true);
}

bool built() { return g_pool.load(std::memory_order_acquire) != nullptr; }

uint64_t size() { return ensure_pool().size; }

namespace {

// A loop started from inside a body: oneTBB's own nested loop, which the threads already busy
// with the outer loop help with whenever they wait. Its indices still stop with the call.
void run_nested(Pool& pool, std::size_t n, const std::function<void(std::size_t)>& body,
                cancellation::Token* token) {
  std::exception_ptr first_failure;
  std::mutex failure_mutex;
  tbb::task_group_context context;
  pool.arena->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n),
        [&](const tbb::blocked_range<std::size_t>& range) {
          std::optional<cancellation::Scope> working_for;
          if (cancellation::current_token() != token) working_for.emplace(token);
          InLoop in_loop;
          for (std::size_t i = range.begin(); i != range.end(); ++i) {
            if (context.is_group_execution_cancelled()) return;
            try {
              if (token != nullptr && cancellation::stop_requested_between_items()) throw cancellation::Stopped{};
              body(i);
            } catch (...) {
              std::lock_guard lock(failure_mutex);
              if (!first_failure) first_failure = std::current_exception();
              context.cancel_group_execution();
              return;
            }
          }
        },
        context);
  });
  if (first_failure) std::rethrow_exception(first_failure);
}

// Workers join a loop through this, shared with the calling thread: one that starts after the
// loop has been handed out whole (or stopped) leaves without touching it.
struct HelperGate {
  std::mutex mutex;
  std::condition_variable idle;
  LoopJob* job = nullptr;
  std::size_t active = 0;
  bool closed = false;
};

void help(const std::shared_ptr<HelperGate>& gate) {
  {
    std::lock_guard lock(gate->mutex);
    if (gate->closed) return;
    ++gate->active;
  }
  gate->job->drain();
  std::lock_guard lock(gate->mutex);
  --gate->active;
  gate->idle.notify_all();
}

// The workers drain the loop; the calling thread only waits, never inside oneTBB and never in a
// body (where a lock in libsaal can hold it), so it looks for a stop every few milliseconds.
void run_top_level(Pool& pool, std::size_t n, const std::function<void(std::size_t)>& body,
                   cancellation::Token* token) {
  const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(pool.size), n);
  LoopJob job(n, helpers, body, token);
  auto gate = std::make_shared<HelperGate>();
  gate->job = &job;
  for (std::size_t k = 0; k < helpers; ++k) pool.arena->enqueue([gate] { help(gate); });
  {
    std::unique_lock lock(gate->mutex);
    wait_polling(lock, gate->idle, [&] { return gate->active == 0 && job.handed_out(); });
    gate->closed = true;
  }
  job.rethrow_if_unfinished();
}

}  // namespace

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& body) {
  if (n == 0) return;
  cancellation::Token* token = cancellation::current_token();
  if (token != nullptr && cancellation::stop_requested_between_items()) throw cancellation::Stopped{};
  Pool& pool = ensure_pool();
  if (n == 1) {
    body(0);
    return;
  }
  if (uses_forked_pool(pool)) {
    run_on(forked_pool(pool.size, stack_bytes()), n, body);
    return;
  }
  if (in_loop()) return run_nested(pool, n, body, token);
  run_top_level(pool, n, body, token);
}

}  // namespace vb::pool
