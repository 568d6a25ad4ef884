// The `saal` submodule: libsaal's key mode.
#include "binding/enums_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/main_interface/key_mode.hpp"

namespace vorantis::binding {

void register_saal_module(PyObject* parent) {
  vb::ModuleBuilder module("saal");
  module.function<&get_key_mode>("get_key_mode").function<&set_key_mode>("set_key_mode", {{"key_mode"}});
  // saal is the first registrar to run, so the vorantis._vorantis.saal entry exists before the
  // time_func_interface registrar adds its name beneath it.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.saal'] = saal");
}

}  // namespace vorantis::binding
