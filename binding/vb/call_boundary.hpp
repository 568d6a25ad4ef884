// The trampoline every Python-visible entry runs its body through. Bodies may return a new
// reference or throw: vb::PythonErrorSet (error indicator already set), vb::Abort (internal abort,
// already reported on standard error) or anything else (reported as an abort here). Nothing
// unwinds into the interpreter.
#pragma once

#include <exception>
#include <string>

#include "binding/vb/python.hpp"

namespace vb {

// Per-thread count of nested boundary entries made with the interpreter lock held.
struct GilMark {
  GilMark() noexcept;
  ~GilMark();
  GilMark(const GilMark&) = delete;
  GilMark& operator=(const GilMark&) = delete;
};

// Sets this thread's count of lock-holding boundary entries and gives the old one (for code that
// releases the lock inside an entry).
int exchange_gil_depth(int depth) noexcept;

// Queues a reference dropped by a thread that does not hold the interpreter lock; it is
// released at the next boundary entry.
void defer_decref(PyObject* object) noexcept;

// Sets the internal-error exception carrying `message` as the pending error.
void set_internal_error(const std::string& message) noexcept;

// Turns an exception caught at the boundary into the pending Python error.
void translate_current_exception() noexcept;

// For code that must not raise (deallocators): reports the exception being handled through
// sys.unraisablehook as the internal-error exception, keeping the caller's pending error.
void write_unraisable_current_exception() noexcept;

template <class Body>
PyObject* call_boundary(Body&& body) noexcept {
  GilMark mark;
  try {
    return body();
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

// For slots that report failure as -1.
template <class Body>
int call_boundary_int(Body&& body) noexcept {
  GilMark mark;
  try {
    return body();
  } catch (...) {
    translate_current_exception();
    return -1;
  }
}

}  // namespace vb
