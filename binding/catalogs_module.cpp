// The `catalogs` submodule.
#include "binding/catalogs_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

// Creates the catalogs module, which holds only TLECatalog. It is attached to parent and
// registered in sys.modules as vorantis._vorantis.catalogs.
void register_catalogs_module(PyObject* parent) {
  vb::ModuleBuilder module("catalogs");
  module.add_class<TLECatalog>();
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.catalogs'] = catalogs");
}

}  // namespace vorantis::binding
