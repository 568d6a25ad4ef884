#include "src/foundation/loop_job.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace vb::pool {
namespace {

thread_local bool t_in_loop = false;

// Enough chunks per thread that uneven items still even out, few enough that handing them out
// costs nothing beside the items.
constexpr std::size_t kChunksPerThread = 16;

// The short wait between two looks for a stop.
constexpr std::chrono::milliseconds kWaitSlice{20};

}  // namespace

LoopJob::LoopJob(std::size_t n, std::size_t threads, const std::function<void(std::size_t)>& body,
                 cancellation::Token* token) noexcept
    : n_(n), chunk_(std::max<std::size_t>(1, n / (std::max<std::size_t>(1, threads) * kChunksPerThread))),
      body_(body), token_(token) {}

bool LoopJob::stopping() noexcept {
  if (failed_.load(std::memory_order_acquire)) return true;
  // On the calling thread this also polls; on a worker it reads the call's flag.
  return token_ != nullptr && cancellation::stop_requested_between_items();
}

bool LoopJob::handed_out() const noexcept {
  return next_.load(std::memory_order_relaxed) >= n_ || failed_.load(std::memory_order_acquire) ||
         (token_ != nullptr && token_->stop_requested());
}

void LoopJob::drain_here() {
  InLoop in_loop;
  while (!stopping()) {
    const std::size_t first = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (first >= n_) return;
    const std::size_t last = std::min(n_, first + chunk_);
    for (std::size_t i = first; i < last; ++i) {
      if (i != first && stopping()) return;
      try {
        body_(i);
      } catch (...) {
        std::lock_guard lock(failure_mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_.store(true, std::memory_order_release);
        return;
      }
    }
  }
}

void LoopJob::drain() {
  if (cancellation::current_token() == token_) return drain_here();
  cancellation::Scope working_for(token_);
  drain_here();
}

void LoopJob::rethrow_if_unfinished() {
  if (failure_) std::rethrow_exception(failure_);
  if (token_ != nullptr && token_->stop_requested()) throw cancellation::Stopped{};
}

void wait_polling(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                  const std::function<bool()>& done) {
  if (!cancellation::polls_here()) {
    wake.wait(lock, done);
    return;
  }
  while (!wake.wait_for(lock, kWaitSlice, done)) {
    lock.unlock();
    cancellation::poll_now();  // the loop's threads see the stop at their next index
    lock.lock();
  }
}

bool in_loop() noexcept { return t_in_loop; }
InLoop::InLoop() noexcept : previous_(std::exchange(t_in_loop, true)) {}
InLoop::~InLoop() { t_in_loop = previous_; }

}  // namespace vb::pool
