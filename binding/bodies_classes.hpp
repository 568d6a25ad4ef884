// The record types of the `bodies` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/bodies/satellite.hpp"

VB_BIND_CLASS(vorantis::Satellite)
