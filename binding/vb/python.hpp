// The one place the binding layer includes Python.h, plus the marker thrown when a Python error is
// already pending and the small RAII reference holder used throughout.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "src/foundation/outcome.hpp"

namespace vb {

// Thrown after the Python error indicator was set; the call boundary returns NULL for it.
struct PythonErrorSet {};

// Throws PythonErrorSet, making sure an exception really is pending.
[[noreturn]] void throw_pending();

// Owned reference; releases on destruction.
class Ref {
 public:
  Ref() = default;
  static Ref steal(PyObject* object) { return Ref(object); }
  static Ref borrow(PyObject* object) {
    Py_XINCREF(object);
    return Ref(object);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Py_XDECREF(object_);
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~Ref() { Py_XDECREF(object_); }

  PyObject* get() const noexcept { return object_; }
  PyObject* release() noexcept { return std::exchange(object_, nullptr); }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit Ref(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

// A new reference from a CPython call, or throw_pending() when it returned NULL.
inline Ref checked(PyObject* result) {
  if (result == nullptr) throw_pending();
  return Ref::steal(result);
}
inline void checked_status(int status) {
  if (status < 0) throw_pending();
}

// Conversions between Python objects and the core's values run with the interpreter lock held and
// can take seconds (a list of millions of samples): they look at the interpreter's signals every
// few thousand items, so that Ctrl-C stops them within a second. What the handler raises is thrown
// (PythonErrorSet); the objects made so far go with the unwinding.
inline constexpr std::size_t kItemsBetweenSignalChecks = 4096;
inline void check_signals_after(std::size_t items_done) {
  if (items_done % kItemsBetweenSignalChecks == 0 && PyErr_CheckSignals() != 0) throw PythonErrorSet{};
}

// Sets the Python error indicator from an error value.
void set_error(const Error& error);
[[noreturn]] inline void raise(const Error& error) {
  set_error(error);
  throw PythonErrorSet{};
}
[[noreturn]] void raise_type_error(std::string_view message);

// The class that ErrorKind::SAALError names; set by the exceptions module when it is registered.
PyObject* saal_error_class();
void set_saal_error_class(PyObject* type);

// The internal-error exception class (derived from BaseException), created on first use.
PyObject* internal_error_class();

// A CPython call that had to succeed failed: print the pending error and abort.
[[noreturn]] void abort_python_api(std::source_location where = std::source_location::current());

// A Python statement that had to succeed raised: abort with the lead text of such aborts and the
// repr of the pending exception (which is cleared).
[[noreturn]] void abort_on_python_error(std::source_location where = std::source_location::current());

// `__qualname__` of an object's type, or "<failed to extract type name>".
std::string type_qualname(PyObject* object);

// UTF-8 of a str; throws PythonErrorSet (UnicodeEncodeError) for unpaired surrogates.
std::string utf8_of(PyObject* str);

}  // namespace vb
