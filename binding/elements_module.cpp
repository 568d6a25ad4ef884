// The `elements` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_elements_module(PyObject* parent) {
  vb::ModuleBuilder module("elements");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.elements'] = elements");
}

}  // namespace vorantis::binding
