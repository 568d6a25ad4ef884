// The `propagation` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_propagation_module(PyObject* parent) {
  vb::ModuleBuilder module("propagation");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.propagation'] = propagation");
}

}  // namespace vorantis::binding
