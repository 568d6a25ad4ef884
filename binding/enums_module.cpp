// The `enums` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_enums_module(PyObject* parent) {
  vb::ModuleBuilder module("enums");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.enums'] = enums");
}

}  // namespace vorantis::binding
