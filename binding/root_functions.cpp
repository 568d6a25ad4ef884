// Root functions whose bodies belong to other subsystems.
#include "binding/registrars.hpp"
#include "binding/vb/gil_release.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/astro_func_interface/jpl_ephemeris.hpp"

namespace vorantis::binding {
namespace {

// Loading reads the whole file; other Python threads run meanwhile.
vb::Result<void> set_jpl_ephemeris_file_path_released(std::string jpl_path) {
  return vb::without_gil([&] { return set_jpl_ephemeris_file_path(jpl_path); });
}

}  // namespace

void add_root_functions(PyObject* root) {
  vb::ModuleBuilder::wrap(root).function<&set_jpl_ephemeris_file_path_released>("set_jpl_ephemeris_file_path",
                                                                       {{"jpl_path"}});
}

}  // namespace vorantis::binding
