// One parallel loop, handed out a chunk of indices at a time to whichever threads drain it. Every
// thread looks for a stop of the call between indices, so a stopped loop ends within one item.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

#include "src/foundation/cancellation.hpp"

namespace vb::pool {

class LoopJob {
 public:
  // `token` is the stop request of the call the loop belongs to (null when it cannot be stopped).
  LoopJob(std::size_t n, std::size_t threads, const std::function<void(std::size_t)>& body,
          cancellation::Token* token) noexcept;

  // Runs chunks until none is left, a body has failed or the call has been asked to stop. On a
  // worker the thread works for the loop's call meanwhile, so the bodies' own stop points see it.
  void drain();

  // Whether no index is left to hand out: all taken, a body failed or the call was asked to stop.
  bool handed_out() const noexcept;

  // After every thread has stopped draining: the first failure of a body, else Stopped when the
  // call was asked to stop.
  void rethrow_if_unfinished();

 private:
  void drain_here();
  bool stopping() noexcept;

  std::size_t n_;
  std::size_t chunk_;
  const std::function<void(std::size_t)>& body_;
  cancellation::Token* token_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

// Waits on `wake` until `done()` holds. The calling thread of a call that can be stopped looks
// for a stop between short waits, so a long wait still answers within the poll interval.
void wait_polling(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                  const std::function<bool()>& done);

// True on a thread while it runs a loop's bodies: a loop started from inside a body runs nested.
bool in_loop() noexcept;
class InLoop {
 public:
  InLoop() noexcept;
  ~InLoop();
  InLoop(const InLoop&) = delete;
  InLoop& operator=(const InLoop&) = delete;

 private:
  bool previous_;
};

}  // namespace vb::pool
