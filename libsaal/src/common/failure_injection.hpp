// One-shot failures armed by DiagFailNextCall, so tests can reach every failure path.
#pragma once

#include <string_view>

#include "common/fork_step.hpp"

namespace saal {

// True when a failure of `function` was armed; the arming is consumed and the last-error text is
// set to "<function>: injected failure". Costs one relaxed atomic load when nothing is armed.
bool injected(std::string_view function);

// Arms the named function: 0 armed, 2 already armed, 1 not an injectable function. "" disarms all.
int arm_failure(std::string_view function);

// The armed set's lock at a fork (common/fork_guard.cpp).
void failure_injection_fork_step(ForkStep step);

}  // namespace saal
