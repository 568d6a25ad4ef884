// Work run with the interpreter lock released, for method bodies that have converted their
// arguments and taken their borrows. The borrows stay taken while the lock is out: their flags are
// atomic, so another thread that reaches the same object meets "Already mutably borrowed" or
// "Already borrowed" as it would at any other moment, and the object cannot go away (the borrow
// holds a reference). The work must not touch a Python object; a reference it drops is queued and
// released at the next boundary entry, and an exception it throws (an abort, a C++ error) leaves
// it after the lock is back, so the boundary reports it as usual.
#pragma once

#include <utility>

#include "binding/vb/python.hpp"

namespace vb {

// Marks the calling thread as outside the interpreter for the scope: the lock is released on
// construction and taken back on destruction.
class ReleasedGil {
 public:
  ReleasedGil() noexcept;
  ~ReleasedGil();
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

 private:
  PyThreadState* state_;
  int depth_;
};

template <class Work>
decltype(auto) without_gil(Work&& work) {
  ReleasedGil released;
  return std::forward<Work>(work)();
}

}  // namespace vb
