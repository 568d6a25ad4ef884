// The `exceptions` submodule: SAALError.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {
namespace {

// The class is made once; its qualified name is vorantis.exceptions.SAALError.
PyObject* saal_error_type() {
  // Returns the stored class whenever one exists, so later registrations reuse it instead of
  // creating a second SAALError type.
  if (PyObject* existing = vb::saal_error_class()) return existing;
  PyObject* type = PyErr_NewExceptionWithDoc("vorantis.exceptions.SAALError", nullptr, PyExc_Exception, nullptr);
  // On failure the pending Python error is fetched, normalized and turned into text for the abort
  // message. The text stays "unknown error" when there is no value or when its str cannot be read
  // as UTF-8.
  if (type == nullptr) {
    vb::Ref description;
    PyObject *t = nullptr, *v = nullptr, *tb = nullptr;
    PyErr_Fetch(&t, &v, &tb);
    PyErr_NormalizeException(&t, &v, &tb);
    std::string text = "unknown error";
    if (v != nullptr) {
      if (PyObject* s = PyObject_Str(v)) {
        if (const char* utf8 = PyUnicode_AsUTF8(s)) text = utf8;
        Py_DECREF(s);
      }
    }
    Py_XDECREF(t);
    Py_XDECREF(v);
    Py_XDECREF(tb);
    PyErr_Clear();
    vb::abort("Failed to initialize new exception type.: " + text);
  }
  // The new type is stored only if no class was stored meanwhile; the local reference is then
  // dropped and the stored class returned.
  if (vb::saal_error_class() == nullptr) vb::set_saal_error_class(type);
  Py_DECREF(type);
  return vb::saal_error_class();
}

}  // namespace

void register_exceptions_module(PyObject* parent) {
  vb::ModuleBuilder module("exceptions");
  // borrow followed by release yields a new strong reference to the class, which is handed to
  // module.constant.
  module.constant("SAALError", vb::Ref::borrow(saal_error_type()).release());
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.exceptions'] = exceptions");
}

}  // namespace vorantis::binding
