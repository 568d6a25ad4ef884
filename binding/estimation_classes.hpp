// The record types of the `estimation` submodule bound to Python classes.
#pragma once

#include "binding/vb/instance.hpp"
#include "src/estimation/batch_least_squares.hpp"
#include "src/estimation/covariance.hpp"
#include "src/estimation/observation.hpp"
#include "src/estimation/observation_residual.hpp"

VB_BIND_CLASS(vorantis::Observation)
VB_BIND_CLASS(vorantis::ObservationResidual)
VB_BIND_CLASS(vorantis::BatchLeastSquares)
VB_BIND_CLASS(vorantis::Covariance)
