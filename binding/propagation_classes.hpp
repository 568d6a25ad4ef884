// The record types of the `propagation` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/elements/force_properties.hpp"

VB_BIND_CLASS(vorantis::ForceProperties)
