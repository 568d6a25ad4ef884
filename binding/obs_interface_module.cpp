// The `obs_interface` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_obs_interface_module(PyObject* parent) {
  vb::ModuleBuilder module("obs_interface");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.saal.obs_interface'] = obs_interface");
}

}  // namespace vorantis::binding
