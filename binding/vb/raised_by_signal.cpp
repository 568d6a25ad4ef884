#include "binding/vb/raised_by_signal.hpp"

namespace vb {

RaisedBySignal::~RaisedBySignal() {
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

bool RaisedBySignal::check_signals() noexcept {
  if (type_ == nullptr && PyErr_CheckSignals() != 0) PyErr_Fetch(&type_, &value_, &traceback_);
  return type_ != nullptr;
}

void RaisedBySignal::raise_if_any() {
  if (type_ == nullptr) return;
  PyErr_Restore(std::exchange(type_, nullptr), std::exchange(value_, nullptr), std::exchange(traceback_, nullptr));
  throw PythonErrorSet{};
}

void RaisedBySignal::raise_stopped() {
  raise_if_any();
  // Stopped without a handler's exception: only a caller's own stop request does that.
  PyErr_SetNone(PyExc_KeyboardInterrupt);
  throw PythonErrorSet{};
}

}  // namespace vb
