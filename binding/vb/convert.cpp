/*
 * Converts Python objects into the core's scalar, text and three-float values, and converts core
 * values back into new Python references. Each `*_from_py` function either returns the value or
 * sets the Python error and throws PythonErrorSet. CPython's numeric getters signal failure by
 * returning -1 with an error pending, so a -1 result counts as a failure only when
 * PyErr_Occurred() agrees. Integer targets accept any object with `__index__`. The bool and str
 * targets refuse other types with a TypeError that names the object's type.
 */
#include "binding/vb/convert.hpp"

#include <algorithm>
#include <climits>

namespace vb {
namespace {

[[noreturn]] void not_convertible(PyObject* value, const char* target) {
  raise_type_error("'" + type_qualname(value) + "' object cannot be converted to '" + target + "'");
}

bool is_numpy_bool(PyObject* value) {
  PyTypeObject* type = Py_TYPE(value);
  std::string_view name = type->tp_name;  // "numpy.bool_" / "numpy.bool"
  return name == "numpy.bool_" || name == "numpy.bool";
}

}  // namespace

double float_from_py(PyObject* value) {
  // An exact float is read straight from the object; subclasses and other objects go through
  // `__float__`/`__index__` in PyFloat_AsDouble.
  if (PyFloat_CheckExact(value)) return PyFloat_AS_DOUBLE(value);
  double out = PyFloat_AsDouble(value);
  // -1.0 is also an ordinary value, so it is a failure only with an error pending.
  if (out == -1.0 && PyErr_Occurred()) throw PythonErrorSet{};
  return out;
}

int64_t int64_from_py(PyObject* value) {
  long long out = 0;
  if (PyLong_Check(value)) {
    out = PyLong_AsLongLong(value);
  } else {
    // PyNumber_Index refuses objects without `__index__` (a float, for one) with a TypeError.
    Ref index = checked(PyNumber_Index(value));
    out = PyLong_AsLongLong(index.get());
  }
  if (out == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  return out;
}

// The range of a 32-bit C long, refused with CPython's text for that conversion whatever the
// size of the value (also beyond 64 bits).
int32_t int32_from_py(PyObject* value) {
  // An int is borrowed so that `index` holds a reference on both paths.
  Ref index = PyLong_Check(value) ? Ref::borrow(value) : checked(PyNumber_Index(value));
  int overflow = 0;
  const long long wide = PyLong_AsLongLongAndOverflow(index.get(), &overflow);
  if (wide == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  // 2**31 fits in long long but exceeds INT32_MAX and is refused here; 2**70 sets `overflow`
  // instead, and both get the same message.
  if (overflow != 0 || wide < INT32_MIN || wide > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
    throw PythonErrorSet{};
  }
  return static_cast<int32_t>(wide);
}

uint64_t uint64_from_py(PyObject* value) {
  Ref index = PyLong_Check(value) ? Ref::borrow(value) : checked(PyNumber_Index(value));
  // A negative int fails here with an OverflowError rather than wrapping around.
  unsigned long long out = PyLong_AsUnsignedLongLong(index.get());
  // ULLONG_MAX is a valid result, so only a pending error marks failure.
  if (out == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return out;
}

bool bool_from_py(PyObject* value) {
  // Only the two singletons are accepted directly; an int such as 1 gets the TypeError below.
  if (value == Py_True) return true;
  if (value == Py_False) return false;
  if (is_numpy_bool(value)) {
    int truth = PyObject_IsTrue(value);
    if (truth < 0) throw PythonErrorSet{};
    return truth != 0;
  }
  not_convertible(value, "bool");
}

std::string text_from_py(PyObject* value) {
  if (!PyUnicode_Check(value)) not_convertible(value, "str");
  return utf8_of(value);
}

std::array<double, 3> three_floats_from_py(PyObject* value) {
  if (!PySequence_Check(value)) not_convertible(value, "Sequence");
  Py_ssize_t size = PySequence_Size(value);
  if (size < 0) throw PythonErrorSet{};
  // A list of two items, for example, is refused with "(got 2)".
  if (size != 3) raise(value_error("expected a sequence of length 3 (got " + std::to_string(size) + ")"));
  std::array<double, 3> out{};
  for (Py_ssize_t i = 0; i < 3; ++i) {
    Ref item = checked(PySequence_GetItem(value, i));
    out[static_cast<std::size_t>(i)] = float_from_py(item.get());
  }
  return out;
}

Py_ssize_t check_list_argument(PyObject* value) {
  if (PyUnicode_Check(value)) raise_type_error("a str cannot be converted into a list");
  if (!PySequence_Check(value)) not_convertible(value, "Sequence");
  Py_ssize_t size = PySequence_Size(value);
  // The size is only used as a reserve hint by list conversion, so a failure is cleared and the
  // iteration that follows decides.
  if (size < 0) {
    PyErr_Clear();
    return 0;
  }
  return size;
}

PyObject* to_py(double value) { return checked(PyFloat_FromDouble(value)).release(); }
PyObject* to_py(bool value) { return Ref::borrow(value ? Py_True : Py_False).release(); }
PyObject* to_py(std::string_view value) {
  // Keys and ids are nearly always ASCII: such text is copied straight into a compact string,
  // the same object the decoder makes, without the decoder's call and checks.
  if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // A maximum character of 127 gives the one-byte ASCII layout, so the bytes can be copied in as
    // they are.
    PyObject* text = checked(PyUnicode_New(static_cast<Py_ssize_t>(value.size()), 127)).release();
    std::copy(value.begin(), value.end(), reinterpret_cast<char*>(PyUnicode_1BYTE_DATA(text)));
    return text;
  }
  // Invalid UTF-8 bytes become U+FFFD instead of raising.
  return checked(PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace")).release();
}
PyObject* to_py(const std::string& value) { return to_py(std::string_view(value)); }
PyObject* to_py(const char* value) { return to_py(std::string_view(value)); }
PyObject* none() { return Ref::borrow(Py_None).release(); }

}  // namespace vb
