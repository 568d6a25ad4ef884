// The `time` submodule.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_time_module(PyObject* parent) {
  vb::ModuleBuilder module("time");
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.time'] = time");
}

}  // namespace vorantis::binding
