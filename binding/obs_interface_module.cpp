// The `obs_interface` submodule: libsaal's observation store.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/obs_interface/obs_interface.hpp"

namespace vorantis::binding {

// Exposes five free functions of the observation store. The keyword names differ: remove_ob_key
// takes obs_key, while the two getters take ob_key.
void register_obs_interface_module(PyObject* parent) {
  vb::ModuleBuilder module("obs_interface");
  module.function<&b3_to_csv>("b3_to_csv", {{"b3_string"}})
      .function<&load_from_b3>("load_from_b3", {{"b3_string"}})
      .function<&remove_ob_key>("remove_ob_key", {{"obs_key"}})
      .function<&get_ob_field>("get_ob_field", {{"ob_key"}, {"field_index"}})
      .function<&get_ob_array>("get_ob_array", {{"ob_key"}});
  // Unlike the other registrars shown, this alias sits under saal, as
  // vorantis._vorantis.saal.obs_interface.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.saal.obs_interface'] = obs_interface");
}

}  // namespace vorantis::binding
