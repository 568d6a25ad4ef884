/*
 * Converts the extension's Error values into pending Python exceptions, and pending Python
 * exceptions into C++ throws or process aborts. set_error maps each ErrorKind onto a built-in
 * class. SAALError instead goes to the class stored by set_saal_error_class, or RuntimeError while
 * none is stored. throw_pending and utf8_of leave the exception on the interpreter's indicator and
 * throw PythonErrorSet. The internal-error class is made on first use and kept in a global from
 * then on.
 */
#include "binding/vb/python.hpp"

namespace vb {
namespace {
PyObject* g_saal_error_class = nullptr;
PyObject* g_internal_error_class = nullptr;

PyObject* builtin_class(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::TypeError: return PyExc_TypeError;
    case ErrorKind::ValueError: return PyExc_ValueError;
    case ErrorKind::RuntimeError: return PyExc_RuntimeError;
    case ErrorKind::KeyError: return PyExc_KeyError;
    case ErrorKind::IndexError: return PyExc_IndexError;
    case ErrorKind::AttributeError: return PyExc_AttributeError;
    case ErrorKind::NotImplementedError: return PyExc_NotImplementedError;
    case ErrorKind::OverflowError: return PyExc_OverflowError;
    case ErrorKind::ImportError: return PyExc_ImportError;
    case ErrorKind::SystemError: return PyExc_SystemError;
    // SAALError has no built-in class; set_error swaps in the registered one.
    case ErrorKind::SAALError: return nullptr;
    case ErrorKind::OSError: return PyExc_OSError;
  }
  // Reached only for a value outside the listed enumerators.
  return PyExc_SystemError;
}
}  // namespace

void throw_pending() {
  // Ensures a thrown PythonErrorSet never leaves the indicator empty, so whoever reports it always
  // has an exception to raise.
  if (!PyErr_Occurred())
    PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
  throw PythonErrorSet{};
}

void set_error(const Error& error) {
  PyObject* type = builtin_class(error.kind);
  if (error.kind == ErrorKind::SAALError) type = g_saal_error_class ? g_saal_error_class : PyExc_RuntimeError;
  PyObject* message = PyUnicode_DecodeUTF8(error.message.data(), static_cast<Py_ssize_t>(error.message.size()), "replace");
  // If decoding fails, the decoder's own exception stays pending in place of the intended one.
  if (message == nullptr) return;
  PyErr_SetObject(type, message);
  Py_DECREF(message);
}

void raise_type_error(std::string_view message) { raise(type_error(std::string(message))); }

PyObject* saal_error_class() { return g_saal_error_class; }
void set_saal_error_class(PyObject* type) {
  // Takes its own reference so the stored class outlives the caller's; a null type is accepted and
  // leaves no class stored.
  Py_XINCREF(type);
  g_saal_error_class = type;
}

PyObject* internal_error_class() {
  if (g_internal_error_class == nullptr) {
    PyObject* type = PyErr_NewExceptionWithDoc(
        "vorantis_runtime.InternalError",
        "An internal error of vorantis: a broken invariant ended the call. It derives from "
        "BaseException so that `except Exception` does not hide it; str() gives the message.",
        PyExc_BaseException, nullptr);
    if (type == nullptr) {
      // Creating the class cannot be recovered from, so the pending error is printed before the
      // process stops.
      PyErr_Print();
      Py_FatalError("vorantis: cannot create the internal-error exception class");
    }
    // Checked again so that, if the global was set while this class was being made, the first
    // stored class stays and the new one is released.
    if (g_internal_error_class == nullptr)
      g_internal_error_class = type;
    else
      Py_DECREF(type);
  }
  return g_internal_error_class;
}

void abort_python_api(std::source_location where) {
  if (PyErr_Occurred()) PyErr_Print();
  abort("Python API call failed", where);
}

void abort_on_python_error(std::source_location where) {
  std::string shown = "<no exception was set>";
  if (PyErr_Occurred()) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    // Normalizing turns a bare value or tuple into an exception instance, so its repr shows the
    // exception itself.
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* repr = value ? PyObject_Repr(value) : nullptr;
    const char* text = repr ? PyUnicode_AsUTF8(repr) : nullptr;
    shown = text ? text : "<exception whose repr failed>";
    Py_XDECREF(repr);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_Clear();
  }
  abort(std::string(kMustSucceedLead) + ": " + shown, where);
}

std::string type_qualname(PyObject* object) {
  // Reads __qualname__, so a nested class shows as Outer.Inner; every failure is cleared and a
  // placeholder returned, leaving no error pending.
  PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__");
  if (name == nullptr || !PyUnicode_Check(name)) {
    Py_XDECREF(name);
    PyErr_Clear();
    return "<failed to extract type name>";
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name, &size);
  std::string out = text ? std::string(text, static_cast<std::size_t>(size)) : "<failed to extract type name>";
  if (!text) PyErr_Clear();
  Py_DECREF(name);
  return out;
}

std::string utf8_of(PyObject* str) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(str, &size);
  // A non-str object or a string UTF-8 cannot encode (such as one with lone surrogates) fails here
  // and propagates its pending exception.
  if (text == nullptr) throw_pending();
  return std::string(text, static_cast<std::size_t>(size));
}

}  // namespace vb
