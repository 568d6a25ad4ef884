#include "binding/vb/gil_release.hpp"

#include "binding/vb/call_boundary.hpp"
#include "src/foundation/outcome.hpp"

namespace vb {
namespace {

// CPython runs signal handlers on the main thread of the main interpreter only: elsewhere a poll
// could never see one, and would only take the lock from the threads running Python.
bool handles_signals() noexcept { return _PyOS_IsMainThread() != 0; }

}  // namespace

// The boundary's count of lock-holding entries goes to zero while the lock is out, so that
// references dropped meanwhile are queued instead of released.
ReleasedGil::ReleasedGil() noexcept
    : scope_(&token_, handles_signals() ? &ReleasedGil::poll_signals : nullptr, this) {
  depth_ = exchange_gil_depth(0);
  state_ = PyEval_SaveThread();
  released_ = true;
}

ReleasedGil::~ReleasedGil() {
  take_back();
  Py_XDECREF(raised_type_);
  Py_XDECREF(raised_value_);
  Py_XDECREF(raised_traceback_);
}

void ReleasedGil::take_back() noexcept {
  if (!released_) return;
  PyEval_RestoreThread(state_);
  exchange_gil_depth(depth_);
  released_ = false;
}

// Briefly inside the interpreter: its pending signals' handlers run here, and an exception one
// raises is kept for the end of the call.
bool ReleasedGil::poll_signals(void* context) noexcept {
  auto& self = *static_cast<ReleasedGil*>(context);
  if (self.raised_type_ != nullptr) return true;
  PyEval_RestoreThread(self.state_);
  const int outside = exchange_gil_depth(self.depth_);
  if (PyErr_CheckSignals() != 0) PyErr_Fetch(&self.raised_type_, &self.raised_value_, &self.raised_traceback_);
  exchange_gil_depth(outside);
  self.state_ = PyEval_SaveThread();
  return self.raised_type_ != nullptr;
}

void ReleasedGil::finish() {
  take_back();
  if (raised_type_ == nullptr) return;
  PyErr_Restore(std::exchange(raised_type_, nullptr), std::exchange(raised_value_, nullptr),
                std::exchange(raised_traceback_, nullptr));
  throw PythonErrorSet{};
}

void ReleasedGil::finish_stopped() {
  finish();
  // Stopped without a handler's exception: only a caller's own stop request does that.
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  throw PythonErrorSet{};
}

}  // namespace vb
