// The record types of the `time` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/time/epoch.hpp"
#include "src/time/time_components.hpp"
#include "src/time/time_span.hpp"

VB_BIND_CLASS(vorantis::TimeSpan)
VB_BIND_CLASS(vorantis::Epoch)
VB_BIND_CLASS(vorantis::TimeComponents)
