// Test-only makers of the extension's event records (see event_record_makers.cpp).
#pragma once

#include "binding/vb/module_builder.hpp"

namespace toy {

void add_event_record_makers(vb::ModuleBuilder& module);

}  // namespace toy
