// What a signal handler raised while a stoppable call was working, and the one way such calls run
// their work: the exception is held until the work has ended, then raised in place of any result.
#pragma once

#include <type_traits>
#include <utility>

#include "binding/vb/python.hpp"
#include "src/foundation/cancellation.hpp"

namespace vb {

class RaisedBySignal {
 public:
  RaisedBySignal() = default;
  ~RaisedBySignal();
  RaisedBySignal(const RaisedBySignal&) = delete;
  RaisedBySignal& operator=(const RaisedBySignal&) = delete;

  bool any() const noexcept { return type_ != nullptr; }
  // With the lock held: runs the pending handlers; what one raises is taken off the indicator and kept.
  bool check_signals() noexcept;
  // Raises (PythonErrorSet) what was kept, if anything.
  void raise_if_any();
  // After the work stopped at a stop point: raises why.
  [[noreturn]] void raise_stopped();

 private:
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

// Runs work under a guard with finish() (the work ended) and finish_stopped() (it stopped at a
// stop point), both of which raise what a handler raised meanwhile.
template <class Guard, class Work>
auto run_stoppable(Guard& guard, Work&& work) -> decltype(std::forward<Work>(work)()) {
  using R = decltype(std::forward<Work>(work)());
  try {
    if constexpr (std::is_void_v<R>) {
      std::forward<Work>(work)();
      guard.finish();
    } else {
      R result = std::forward<Work>(work)();
      guard.finish();
      return result;
    }
  } catch (const cancellation::Stopped&) {
    guard.finish_stopped();
  }
}

}  // namespace vb
