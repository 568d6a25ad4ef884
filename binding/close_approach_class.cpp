// The Python class CloseApproach: made only by the searches, read through its properties.
#include "binding/close_approach_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

// No constructor is registered, so Python cannot create CloseApproach directly. The four
// properties have only getters, which makes each record read-only from Python.
template <>
vb::ClassDef& vb::class_def<vorantis::CloseApproach>() {
  using namespace vorantis::binding;
  using C = vorantis::CloseApproach;
  // The static reference means the builder runs once, on the first call; every later call returns
  // the same definition.
  static vb::ClassDef& def = vb::ClassBuilder<C>("CloseApproach")
                                 .property<&get_member<&C::primary_id>>("primary_id")
                                 .property<&get_member<&C::secondary_id>>("secondary_id")
                                 .property<&get_member<&C::epoch>>("epoch")
                                 .property<&get_member<&C::distance>>("distance")
                                 .done();
  return def;
}
