// Work run with the interpreter lock held that Ctrl-C can still stop: for bodies that must keep
// the lock (their arguments can change under a shared borrow) but can run for seconds. The work's
// stop points look at the interpreter's signals every so often; when a handler raises, the work
// stops at its next stop point, its partial results are dropped, and the handler's exception is
// raised. A handler that raises nothing lets the work go on.
#pragma once

#include <utility>

#include "binding/vb/raised_by_signal.hpp"

namespace vb {

class SignalWatch {
 public:
  SignalWatch() noexcept : scope_(&token_, &SignalWatch::poll_signals, this) {}
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  void finish() { raised_.raise_if_any(); }
  [[noreturn]] void finish_stopped() { raised_.raise_stopped(); }

 private:
  // The lock is held: a handler runs here; off the main thread nothing does.
  static bool poll_signals(void* self) noexcept { return static_cast<SignalWatch*>(self)->raised_.check_signals(); }

  RaisedBySignal raised_;
  cancellation::Token token_;
  cancellation::Scope scope_;
};

template <class Work>
auto stoppable_with_gil(Work&& work) -> decltype(std::forward<Work>(work)()) {
  SignalWatch watch;
  return run_stoppable(watch, std::forward<Work>(work));
}

}  // namespace vb
