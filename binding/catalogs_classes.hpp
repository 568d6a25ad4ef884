// The record types of the `catalogs` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/catalogs/tle_catalog.hpp"

VB_BIND_CLASS(vorantis::TLECatalog)
