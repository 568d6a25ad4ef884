// The `time_func_interface` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_time_func_interface_module(PyObject* parent) {
  vb::ModuleBuilder module("time_func_interface");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.saal.time_func_interface'] = time_func_interface");
}

}  // namespace vorantis::binding
