// The close-approach records bound to their Python classes (module `events`).
#pragma once

#include "binding/vb/instance.hpp"
#include "src/events/close_approach.hpp"
#include "src/events/close_approach_report.hpp"

VB_BIND_CLASS(vorantis::CloseApproach)
VB_BIND_CLASS(vorantis::CloseApproachReport)
