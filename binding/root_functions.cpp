// Root functions whose bodies belong to other subsystems.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/astro_func_interface/jpl_ephemeris.hpp"

namespace vorantis::binding {

void add_root_functions(PyObject* root) {
  vb::ModuleBuilder::wrap(root).function<&set_jpl_ephemeris_file_path>("set_jpl_ephemeris_file_path",
                                                                       {{"jpl_path"}});
}

}  // namespace vorantis::binding
