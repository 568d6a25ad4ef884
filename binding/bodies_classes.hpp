// The record types of the `bodies` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/bodies/constellation.hpp"
#include "src/bodies/satellite.hpp"
#include "src/sites/earth.hpp"
#include "src/sites/observatory.hpp"
#include "src/sites/sensor.hpp"

VB_BIND_CLASS(vorantis::Satellite)
VB_BIND_CLASS(vorantis::Earth)
VB_BIND_CLASS(vorantis::Sensor)
VB_BIND_CLASS(vorantis::Observatory)
VB_BIND_CLASS(vorantis::Constellation)
