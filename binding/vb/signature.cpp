/*
 * Binds Python call arguments to a Signature's parameter slots and words the TypeErrors for
 * mismatches in CPython's style. Both parsers clear out, copy the positionals into the leading
 * slots, and route each keyword by name through fill_keyword. They then check that the first
 * `required` slots are filled. Every failure goes through fail, which does not return, so a parser
 * that returns has bound all its arguments. rewrap_argument_error works on an already pending
 * exception, adding the argument's name to its message.
 */
#include "binding/vb/signature.hpp"

#include <cstring>

namespace vb {
namespace {

[[noreturn]] void fail(const std::string& message) { raise_type_error(message); }

std::string positional_count_error(const Signature& s, std::size_t given) {
  const std::size_t n = s.params.size();
  std::string text = s.display_name() + " takes ";
  // Example: 3 params, 1 required, 4 given: "f() takes from 1 to 3 positional arguments but 4 were
  // given".
  if (s.required != n)
    text += "from " + std::to_string(s.required) + " to " + std::to_string(n);
  else
    text += std::to_string(n);
  text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was given" : " were given");
  return text;
}

void fill_keyword(const Signature& s, PyObject* name, PyObject* value, PyObject** out) {
  Py_ssize_t size = 0;
  // A key that is not a str, or that cannot be encoded as UTF-8, ends in the same message.
  const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8AndSize(name, &size) : nullptr;
  if (text == nullptr) {
    PyErr_Clear();
    fail(s.display_name() + " keywords must be strings");
  }
  std::string_view key(text, static_cast<std::size_t>(size));
  // Linear scan by name; a slot already filled positionally or by an earlier keyword makes this a
  // duplicate.
  for (std::size_t i = 0; i < s.params.size(); ++i) {
    if (key == s.params[i].name) {
      if (out[i] != nullptr) fail(s.display_name() + " got multiple values for argument '" + std::string(key) + "'");
      out[i] = value;
      return;
    }
  }
  fail(s.display_name() + " got an unexpected keyword argument '" + std::string(key) + "'");
}

void check_required(const Signature& s, PyObject** out) {
  std::vector<const char*> missing;
  // Only the first `required` slots are checked; optional slots stay nullptr for the callee to
  // default.
  for (std::size_t i = 0; i < s.required; ++i)
    if (out[i] == nullptr) missing.push_back(s.params[i].name);
  if (missing.empty()) return;
  std::string text = s.display_name() + " missing " + std::to_string(missing.size()) + " required positional argument";
  if (missing.size() == 1) {
    fail(text + ": '" + missing[0] + "'");
  }
  text += "s: ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    // Joins the names in CPython's style: two give 'a' and 'b'; three give 'a', 'b', and 'c' (i=1
    // adds ", ", i=2 adds ", and ").
    if (i > 0) text += (missing.size() == 2) ? " and " : (i + 1 == missing.size() ? ", and " : ", ");
    text += "'";
    text += missing[i];
    text += "'";
  }
  fail(text);
}

}  // namespace

std::string Signature::display_name() const {
  // Gives "C.f()" for a method of class C and "f()" for a module function.
  return class_name.empty() ? function + "()" : class_name + "." + function + "()";
}

std::string Signature::text_signature(bool with_self) const {
  std::string text = "(";
  bool first = true;
  if (with_self) {
    text += "$self";
    first = false;
  }
  for (const Param& p : params) {
    if (!first) text += ", ";
    first = false;
    text += p.name;
    // Only parameters with default_text get "=text"; params a and b with default "None", plus
    // self, give "($self, a, b=None)".
    if (p.default_text) {
      text += "=";
      text += p.default_text;
    }
  }
  return text + ")";
}

void parse_fastcall(const Signature& s, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
  const std::size_t n = s.params.size();
  // PyVectorcall_NARGS strips the offset flag that vectorcall callers may set in nargs.
  const auto given = static_cast<std::size_t>(PyVectorcall_NARGS(nargs));
  for (std::size_t i = 0; i < n; ++i) out[i] = nullptr;
  // Checked before copying, so out, sized for n slots, is never written past its end.
  if (given > n) fail(positional_count_error(s, given));
  for (std::size_t i = 0; i < given; ++i) out[i] = args[i];
  if (kwnames != nullptr) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    // Keyword values follow the positionals in args, in kwnames order.
    for (Py_ssize_t k = 0; k < nkw; ++k) fill_keyword(s, PyTuple_GET_ITEM(kwnames, k), args[given + k], out);
  }
  // Skipped when enough positionals were given, since they already fill every required slot.
  if (given < s.required) check_required(s, out);
}

void parse_tuple_dict(const Signature& s, PyObject* args, PyObject* kwargs, PyObject** out) {
  const std::size_t n = s.params.size();
  const auto given = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
  for (std::size_t i = 0; i < n; ++i) out[i] = nullptr;
  if (given > n) fail(positional_count_error(s, given));
  for (std::size_t i = 0; i < given; ++i) out[i] = PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(i));
  if (kwargs != nullptr) {
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(kwargs, &pos, &key, &value)) fill_keyword(s, key, value, out);
  }
  if (given < s.required) check_required(s, out);
}

void rewrap_argument_error(const char* name) noexcept {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Exact comparison: subclasses of TypeError or OverflowError are restored unchanged.
  if (type != PyExc_TypeError && type != PyExc_OverflowError) {
    PyErr_Restore(type, value, traceback);
    return;
  }
  // Normalized so value is an instance whose str() and cause can be read.
  PyErr_NormalizeException(&type, &value, &traceback);
  PyObject* text = value ? PyObject_Str(value) : nullptr;
  if (text == nullptr) {
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return;
  }
  PyObject* message = PyUnicode_FromFormat("argument '%s': %U", name, text);
  Py_DECREF(text);
  // The type is called with the new message as its only argument, so any other constructor
  // arguments of the original are not kept.
  PyObject* rewrapped = message ? PyObject_CallOneArg(type, message) : nullptr;
  Py_XDECREF(message);
  // Any failure while building the replacement restores the original exception as it was.
  if (rewrapped == nullptr) {
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
    return;
  }
  PyObject* cause = PyException_GetCause(value);  // new reference or NULL
  if (cause != nullptr) PyException_SetCause(rewrapped, cause);  // steals
  // The replacement is raised with its cause but without the original traceback; the original
  // references are released afterwards.
  PyErr_SetObject(type, rewrapped);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  Py_DECREF(rewrapped);
}

}  // namespace vb
