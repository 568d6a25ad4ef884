// The Ephemeris record bound to its Python class (module `elements`).
#pragma once

#include "binding/vb/instance.hpp"
#include "src/ephemeris/ephemeris.hpp"

VB_BIND_CLASS(vorantis::Ephemeris)
