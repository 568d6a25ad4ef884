#include "binding/vb/gil_release.hpp"

#include "binding/vb/call_boundary.hpp"

namespace vb {

// The boundary's count of lock-holding entries goes to zero while the lock is out, so that
// references dropped meanwhile are queued instead of released.
ReleasedGil::ReleasedGil() noexcept : state_(nullptr), depth_(exchange_gil_depth(0)) { state_ = PyEval_SaveThread(); }

ReleasedGil::~ReleasedGil() {
  PyEval_RestoreThread(state_);
  exchange_gil_depth(depth_);
}

}  // namespace vb
