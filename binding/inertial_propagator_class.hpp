// InertialPropagator and SGP4Output bound to their Python classes, and the step that adds them to
// `propagation` after ForceProperties.
#pragma once

#include "binding/vb/instance.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/propagation/inertial_propagator.hpp"
#include "src/propagation/sgp4_output.hpp"

VB_BIND_CLASS(vorantis::InertialPropagator)
VB_BIND_CLASS(vorantis::SGP4Output)

namespace vorantis::binding {

void add_propagator_classes(vb::ModuleBuilder& module);

}  // namespace vorantis::binding
