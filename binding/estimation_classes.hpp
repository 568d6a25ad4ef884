// The record types of the `estimation` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/estimation/covariance.hpp"

VB_BIND_CLASS(vorantis::Covariance)
