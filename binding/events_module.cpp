// The `events` submodule.
#include "binding/events_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "binding/close_approach_classes.hpp"

namespace vorantis::binding {

// Builds `events` from the close-approach, horizon-access and field-of-view report classes.
// FieldOfViewCandidate is not added, so it is no attribute of this module.
void register_events_module(PyObject* parent) {
  vb::ModuleBuilder module("events");
  module.add_class<CloseApproach>().add_class<CloseApproachReport>();
  module.add_class<HorizonAccess>().add_class<HorizonAccessReport>();
  module.add_class<FieldOfViewReport>();
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.events'] = events");
}

}  // namespace vorantis::binding
