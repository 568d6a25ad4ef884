// The `time_func_interface` submodule: libsaal's time functions on raw day counts and the loading
// of its time-constants file.
#include "binding/registrars.hpp"
#include "binding/vb/gil_release.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/time_func_interface/time_func_interface.hpp"

namespace vorantis::binding {
namespace {

// Loading reads and parses the whole file; other Python threads run meanwhile.
vb::Result<void> load_time_constants_released(std::string path) {
  return vb::without_gil([&] { return load_time_constants(std::move(path)); });
}

}  // namespace

void register_time_func_interface_module(PyObject* parent) {
  vb::ModuleBuilder module("time_func_interface");
  module.function<&time_constants_loaded>("time_constants_loaded")
      .function<&load_time_constants_released>("load_time_constants", {{"path"}})
      .function<&ds50_utc_to_ut1>("ds50_utc_to_ut1", {{"ds50_utc"}})
      .function<&get_fk4_greenwich_angle>("get_fk4_greenwich_angle", {{"ds50_ut1"}})
      .function<&get_fk5_greenwich_angle>("get_fk5_greenwich_angle", {{"ds50_ut1"}})
      .function<&ymd_components_to_ds50>("ymd_components_to_ds50",
                                         {{"year"}, {"month"}, {"day"}, {"hour"}, {"minute"}, {"second"}});
  module.alias_and_attach(parent,
                          "import sys; sys.modules['vorantis._vorantis.saal.time_func_interface'] = time_func_interface");
}

}  // namespace vorantis::binding
