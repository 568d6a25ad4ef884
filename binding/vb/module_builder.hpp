// Builds a submodule: functions, constants and classes added in order (each name appended to
// `__all__`), then the `sys.modules` alias and the attribute on the parent module.
#pragma once

#include <initializer_list>

#include "binding/vb/bind.hpp"

namespace vb {

class ModuleBuilder {
 public:
  // Throws PythonErrorSet when the module cannot be created.
  explicit ModuleBuilder(const char* bare_name);
  // Wraps an existing module (the root).
  static ModuleBuilder wrap(PyObject* module);

  template <auto F>
  ModuleBuilder& function(const char* name, std::initializer_list<Param> params = {}) {
    const char* doc = register_signature<F>(name, nullptr, params, params.size(), false);
    auto* def = new PyMethodDef;  // lives for the process
    if constexpr (FnTraits<decltype(F)>::arity == 0)
      *def = {name, reinterpret_cast<PyCFunction>(&function_noargs<F>), METH_NOARGS, doc};
    else
      *def = {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&function_fastcall<F>)),
              METH_FASTCALL | METH_KEYWORDS, doc};
    add_function(def);
    return *this;
  }

  // `value` is a new reference (or null with an error pending).
  ModuleBuilder& constant(const char* name, PyObject* value);

  template <class T>
  ModuleBuilder& add_class() {
    add_class_to_module(module_.get(), class_def<T>());
    return *this;
  }

  // Runs the alias statement ("import sys; sys.modules['<key>'] = <name>") with the module bound
  // to its bare name, then attaches the module to `parent`. An alias failure prints the error and
  // aborts with the statement as the message.
  void alias_and_attach(PyObject* parent, const char* alias_statement);

  PyObject* module() const { return module_.get(); }

 private:
  ModuleBuilder() = default;
  void add_function(PyMethodDef* def);
  Ref module_;
};

}  // namespace vb
