#include "src/foundation/forked_pool.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/foundation/cancellation.hpp"
#include "src/foundation/loop_job.hpp"
#include "src/foundation/outcome.hpp"

namespace vb::pool {
namespace {

// The pool's workers are inside a loop for good, so a parallel operation started from inside a
// body runs inline instead of waiting on itself.
void mark_in_loop_for_good() { static thread_local InLoop in_loop; }

}  // namespace

class ForkedPool {
 public:
  pid_t owner = getpid();
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  uint64_t generation = 0;
  std::size_t busy = 0;
  LoopJob* job = nullptr;
  bool stopping = false;
  std::mutex run_mutex;  // one job at a time; a second caller runs inline
  std::vector<pthread_t> threads;

  static void* worker_main(void* self) {
    mark_in_loop_for_good();
    static_cast<ForkedPool*>(self)->work();
    return nullptr;
  }

  void work() {
    uint64_t seen = 0;
    for (;;) {
      LoopJob* current = nullptr;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping) return;
        seen = generation;
        current = job;
        if (current == nullptr) continue;  // woke after that job had already been finished
        ++busy;
      }
      current->drain();
      std::lock_guard lock(mutex);
      if (--busy == 0) finished.notify_all();
    }
  }

  void stop_and_join() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    threads.clear();
  }

  // Starts `count` workers; false (with none left running) when one cannot be started.
  bool start(uint64_t count, std::size_t stack_bytes, int& error) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);  // a refused size keeps the default
    // Workers never handle signals: those stay with the interpreter's threads.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    error = 0;
    for (uint64_t i = 0; i < count && error == 0; ++i) {
      pthread_t thread;
      error = pthread_create(&thread, &attributes, &ForkedPool::worker_main, this);
      if (error == 0) threads.push_back(thread);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    if (error == 0) return true;
    stop_and_join();
    return false;
  }
};

namespace {

std::string start_failure(uint64_t count, int error) {
  return "could not start " + std::to_string(count) + " worker threads: " + std::strerror(error);
}

}  // namespace

std::optional<std::string> try_start_threads(uint64_t count, std::size_t stack_bytes) {
  ForkedPool trial;
  int error = 0;
  if (!trial.start(count, stack_bytes, error)) return start_failure(count, error);
  trial.stop_and_join();
  return std::nullopt;
}

ForkedPool& forked_pool(uint64_t size, std::size_t stack_bytes) {
  // Parallel operations run with the interpreter lock held, so only one thread of a process
  // builds; a pool inherited from the parent (by a second fork) belongs to another process.
  static std::atomic<ForkedPool*> current{nullptr};
  ForkedPool* pool = current.load(std::memory_order_acquire);
  if (pool != nullptr && pool->owner == getpid()) return *pool;
  auto* fresh = new ForkedPool;  // kept for the life of the process
  int error = 0;
  if (!fresh->start(size > 0 ? size - 1 : 0, stack_bytes, error)) {
    delete fresh;
    vb::abort(start_failure(size - 1, error));
  }
  current.store(fresh, std::memory_order_release);
  return *fresh;
}

void run_on(ForkedPool& pool, std::size_t n, const std::function<void(std::size_t)>& body) {
  cancellation::Token* token = cancellation::current_token();
  if (in_loop() || pool.threads.empty() || !pool.run_mutex.try_lock()) {
    for (std::size_t i = 0; i < n; ++i) {
      if (token != nullptr && cancellation::stop_requested_between_items()) throw cancellation::Stopped{};
      body(i);
    }
    return;
  }
  std::lock_guard run_lock(pool.run_mutex, std::adopt_lock);
  LoopJob job(n, pool.threads.size() + 1, body, token);
  {
    std::lock_guard lock(pool.mutex);
    pool.job = &job;
    ++pool.generation;
  }
  pool.wake.notify_all();
  job.drain();
  {
    std::unique_lock lock(pool.mutex);
    wait_polling(lock, pool.finished, [&] { return pool.busy == 0; });
    pool.job = nullptr;
  }
  job.rethrow_if_unfinished();
}

}  // namespace vb::pool
