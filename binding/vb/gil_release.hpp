// Work run with the interpreter lock released, for method bodies that have converted their
// arguments and taken their borrows. The borrows stay taken while the lock is out: their flags are
// atomic, so another thread that reaches the same object meets "Already mutably borrowed" or
// "Already borrowed" as it would at any other moment, and the object cannot go away (the borrow
// holds a reference). The work must not touch a Python object; a reference it drops is queued and
// released at the next boundary entry, and an exception it throws (an abort, a C++ error) leaves
// it after the lock is back, so the boundary reports it as usual.
//
// Such work can be stopped: on the main thread the interpreter's signal handlers are run every
// so often while it works, and when one raises (Ctrl-C: KeyboardInterrupt) the work is asked to
// stop at its next stop point, its partial results are dropped and that exception is raised.
#pragma once

#include <utility>

#include "binding/vb/raised_by_signal.hpp"

namespace vb {

// Marks the calling thread as outside the interpreter for the scope: the lock is released on
// construction and taken back by finish() or, on an exception, by the destructor.
class ReleasedGil {
 public:
  ReleasedGil() noexcept;
  ~ReleasedGil();
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

  // Takes the lock back after the work has ended; raises (PythonErrorSet) what a signal handler
  // raised meanwhile, so a stopped call returns nothing.
  void finish();
  // Takes the lock back after the work has stopped at a stop point and raises why.
  [[noreturn]] void finish_stopped();

 private:
  static bool poll_signals(void* self) noexcept;
  void take_back() noexcept;

  PyThreadState* state_ = nullptr;
  int depth_ = 0;
  bool released_ = false;
  RaisedBySignal raised_;
  cancellation::Token token_;
  cancellation::Scope scope_;
};

template <class Work>
auto without_gil(Work&& work) -> decltype(std::forward<Work>(work)()) {
  ReleasedGil released;
  return run_stoppable(released, std::forward<Work>(work));
}

}  // namespace vb
