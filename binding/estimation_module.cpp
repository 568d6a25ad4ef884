// The `estimation` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_estimation_module(PyObject* parent) {
  vb::ModuleBuilder module("estimation");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.estimation'] = estimation");
}

}  // namespace vorantis::binding
