// The `saal` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_saal_module(PyObject* parent) {
  vb::ModuleBuilder module("saal");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.saal'] = saal");
}

}  // namespace vorantis::binding
