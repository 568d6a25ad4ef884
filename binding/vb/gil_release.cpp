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

ReleasedGil::~ReleasedGil() { take_back(); }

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
  if (self.raised_.any()) return true;
  PyEval_RestoreThread(self.state_);
  const int outside = exchange_gil_depth(self.depth_);
  self.raised_.check_signals();
  exchange_gil_depth(outside);
  self.state_ = PyEval_SaveThread();
  return self.raised_.any();
}

void ReleasedGil::finish() {
  take_back();
  raised_.raise_if_any();
}

void ReleasedGil::finish_stopped() {
  take_back();
  raised_.raise_stopped();
}

}  // namespace vb
