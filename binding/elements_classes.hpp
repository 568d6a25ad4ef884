// The record types of the `elements` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/elements/bore_to_body_angles.hpp"
#include "src/elements/cartesian_state.hpp"
#include "src/elements/cartesian_vector.hpp"
#include "src/elements/equinoctial_elements.hpp"
#include "src/elements/geodetic_position.hpp"
#include "src/elements/horizon_elements.hpp"
#include "src/elements/horizon_state.hpp"
#include "src/elements/keplerian_elements.hpp"
#include "src/elements/keplerian_state.hpp"
#include "src/elements/orbit_plot_data.hpp"
#include "src/elements/orbit_plot_state.hpp"
#include "src/elements/relative_state.hpp"
#include "src/elements/spherical_vector.hpp"
#include "src/elements/topocentric_elements.hpp"

// Each line marks a type as having a Python class, so other binding files can use it as an
// argument or result or pass it to add_class. The class itself is defined by a class_def
// specialization, such as those in elements_module.cpp.
VB_BIND_CLASS(vorantis::CartesianState)
VB_BIND_CLASS(vorantis::CartesianVector)
VB_BIND_CLASS(vorantis::KeplerianState)
VB_BIND_CLASS(vorantis::KeplerianElements)
VB_BIND_CLASS(vorantis::SphericalVector)
VB_BIND_CLASS(vorantis::EquinoctialElements)
VB_BIND_CLASS(vorantis::GeodeticPosition)
VB_BIND_CLASS(vorantis::OrbitPlotState)
VB_BIND_CLASS(vorantis::OrbitPlotData)
VB_BIND_CLASS(vorantis::RelativeState)
VB_BIND_CLASS(vorantis::BoreToBodyAngles)
VB_BIND_CLASS(vorantis::TopocentricElements)
VB_BIND_CLASS(vorantis::HorizonElements)
VB_BIND_CLASS(vorantis::HorizonState)
