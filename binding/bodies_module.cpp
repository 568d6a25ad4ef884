// The `bodies` submodule: satellites, sites and their sensors, and the Earth.
#include "binding/bodies_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

namespace vorantis::binding {

void register_bodies_module(PyObject* parent) {
  vb::ModuleBuilder module("bodies");
  module.add_class<Satellite>();
  module.add_class<Constellation>();
  module.add_class<Earth>().add_class<Sensor>().add_class<Observatory>();
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.bodies'] = bodies");
}

}  // namespace vorantis::binding
