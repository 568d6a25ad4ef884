// Parameter lists of Python-visible callables and the one argument parser they all share.
#pragma once

#include <string>
#include <vector>

#include "binding/vb/python.hpp"

namespace vb {

struct Param {
  const char* name;
  const char* default_text = nullptr;  // shown in the text signature, e.g. "None"
};

struct Signature {
  std::string function;    // Python name ("__new__" for constructors)
  std::string class_name;  // empty for module functions
  std::vector<Param> params;
  std::size_t required;    // the first `required` parameters must be given

  std::string display_name() const;
  // "name(p1, p2=None)"; with_self puts "$self" first.
  std::string text_signature(bool with_self) const;
};

// Fills out[0..n) with borrowed references (nullptr where a parameter was not given) from the
// fast-call vector. Throws PythonErrorSet with the TypeError for a mismatch.
void parse_fastcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out);
// The same from a tuple and an optional dict (constructors).
void parse_tuple_dict(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** out);

// Rewraps the pending error for argument `name`: an exact TypeError or OverflowError becomes the
// same type with "argument '<name>': <str(e)>" and the cause carried over (a negative or too large
// integer names what it was given for, as a wrong type does); others stay as they are.
void rewrap_argument_error(const char* name) noexcept;

}  // namespace vb
