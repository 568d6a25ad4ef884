// The TLE record bound to its Python class, and the step that adds the class to `elements`.
#pragma once

#include "binding/vb/instance.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/elements/tle.hpp"

VB_BIND_CLASS(vorantis::TLE)

namespace vorantis::binding {

// Adds `TLE` to the module (first in the class order of `elements`).
void add_tle_class(vb::ModuleBuilder& module);

}  // namespace vorantis::binding
