// The enum record types bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/enums/classification.hpp"
#include "src/enums/covariance_type.hpp"
#include "src/enums/equinox_type.hpp"
#include "src/enums/geodetic_model.hpp"
#include "src/enums/keplerian_type.hpp"
#include "src/enums/reference_frame.hpp"
#include "src/enums/saal_key_mode.hpp"
#include "src/enums/time_system.hpp"

// Each VB_BIND_CLASS line ties one enum record type to its Python class; enums_module.cpp gives
// these same eight types a class_def and adds them to the `enums` submodule.
VB_BIND_CLASS(vorantis::SAALKeyMode)
VB_BIND_CLASS(vorantis::TimeSystem)
VB_BIND_CLASS(vorantis::ReferenceFrame)
VB_BIND_CLASS(vorantis::Classification)
VB_BIND_CLASS(vorantis::KeplerianType)
VB_BIND_CLASS(vorantis::EquinoxType)
VB_BIND_CLASS(vorantis::GeodeticModel)
VB_BIND_CLASS(vorantis::CovarianceType)
