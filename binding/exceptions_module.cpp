// The `exceptions` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_exceptions_module(PyObject* parent) {
  vb::ModuleBuilder module("exceptions");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.exceptions'] = exceptions");
}

}  // namespace vorantis::binding
