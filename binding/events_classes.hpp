// The record types of the `events` submodule bound to Python classes (FieldOfViewCandidate is
// bound too, though it stands in no module).
#pragma once

#include "binding/vb/instance.hpp"
#include "src/events/field_of_view_candidate.hpp"
#include "src/events/field_of_view_report.hpp"
#include "src/events/horizon_access.hpp"
#include "src/events/horizon_access_report.hpp"

VB_BIND_CLASS(vorantis::HorizonAccess)
VB_BIND_CLASS(vorantis::HorizonAccessReport)
VB_BIND_CLASS(vorantis::FieldOfViewCandidate)
VB_BIND_CLASS(vorantis::FieldOfViewReport)
