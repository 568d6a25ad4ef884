// Root functions whose bodies belong to other subsystems.
#include "binding/registrars.hpp"

namespace vorantis::binding {

void add_root_functions(PyObject*) {}

}  // namespace vorantis::binding
