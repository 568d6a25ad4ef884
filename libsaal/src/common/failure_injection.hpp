// One-shot failures armed by DiagFailNextCall, so tests can reach every failure path.
#pragma once

#include <string_view>

namespace saal {

// True when a failure of `function` was armed; the arming is consumed and the last-error text is
// set to "<function>: injected failure". Costs one relaxed atomic load when nothing is armed.
bool injected(std::string_view function);

// Arms the named function: 0 armed, 2 already armed, 1 not an injectable function. "" disarms all.
int arm_failure(std::string_view function);

}  // namespace saal
