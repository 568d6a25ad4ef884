/*
 * Creates or wraps a module object and fills it. Each function or constant is first appended to
 * `__all__` and then set as an attribute, so a failure between the two steps leaves the name
 * listed but unset. The alias step runs a Python statement in `__main__`'s globals, with the
 * module bound to its bare name in fresh locals. The module is attached to its parent only after
 * that statement succeeds.
 */
#include "binding/vb/module_builder.hpp"

namespace vb {
namespace {

// `__main__`'s dict, given `__builtins__` when it has none: the globals of the alias statements.
PyObject* main_globals() {
  PyObject* main = PyImport_AddModule("__main__");  // borrowed
  if (main == nullptr) throw_pending();
  PyObject* globals = PyModule_GetDict(main);  // borrowed
  // The statement's `import` looks up builtins through the globals, so they are supplied when
  // `__main__` lacks them.
  if (PyDict_GetItemString(globals, "__builtins__") == nullptr) {
    checked_status(PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins()));
  }
  return globals;
}

}  // namespace

ModuleBuilder::ModuleBuilder(const char* bare_name) : module_(checked(PyModule_New(bare_name))) {}

ModuleBuilder ModuleBuilder::wrap(PyObject* module) {
  ModuleBuilder builder;
  // Borrowed, so the builder holds its own reference and the caller keeps theirs.
  builder.module_ = Ref::borrow(module);
  return builder;
}

void ModuleBuilder::add_function(PyMethodDef* def) {
  Ref module_name = checked(PyModule_GetNameObject(module_.get()));
  Ref function = checked(PyCFunction_NewEx(def, module_.get(), module_name.get()));
  // The name is read back from the function object, so `__all__` and the attribute use the name
  // the function reports.
  Ref name = checked(PyObject_GetAttrString(function.get(), "__name__"));
  if (!PyUnicode_Check(name.get()))
    raise_type_error("'" + type_qualname(name.get()) + "' object cannot be converted to 'str'");
  append_to_all(module_.get(), name.get());
  checked_status(PyObject_SetAttr(module_.get(), name.get(), function.get()));
}

ModuleBuilder& ModuleBuilder::constant(const char* name, PyObject* value) {
  // The value is taken over first, so it is released if a later step throws; a null value throws
  // the pending error.
  Ref held = checked(value);
  Ref text = checked(PyUnicode_FromString(name));
  append_to_all(module_.get(), text.get());
  checked_status(PyObject_SetAttr(module_.get(), text.get(), held.get()));
  return *this;
}

void ModuleBuilder::alias_and_attach(PyObject* parent, const char* alias_statement) {
  Ref bare_name = checked(PyModule_GetNameObject(module_.get()));
  PyObject* locals_raw = PyDict_New();
  // Failures while preparing the locals abort rather than throw.
  if (locals_raw == nullptr) abort_python_api();
  Ref locals = Ref::steal(locals_raw);
  if (PyDict_SetItem(locals.get(), bare_name.get(), module_.get()) < 0) abort_python_api();

  PyObject* globals = main_globals();
  PyObject* result = PyRun_String(alias_statement, Py_file_input, globals, locals.get());
  if (result == nullptr) {
    // stderr is flushed after printing, so the traceback is written before the abort.
    PyErr_PrintEx(0);
    PyObject* flushed = PyRun_String("import sys; sys.stderr.flush()", Py_file_input, globals, globals);
    if (flushed == nullptr) abort_on_python_error();
    Py_DECREF(flushed);
    abort(alias_statement);
  }
  Py_DECREF(result);

  append_to_all(parent, bare_name.get());
  checked_status(PyObject_SetAttr(parent, bare_name.get(), module_.get()));
}

}  // namespace vb
