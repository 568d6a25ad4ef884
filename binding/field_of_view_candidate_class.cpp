// The Python class FieldOfViewCandidate. It stands in no module: its type object is made with its
// first object, which only a field-of-view report hands out.
#include "binding/elements_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

template <>
vb::ClassDef& vb::class_def<vorantis::FieldOfViewCandidate>() {
  using namespace vorantis::binding;
  using C = vorantis::FieldOfViewCandidate;
  static vb::ClassDef& def = vb::ClassBuilder<C>("FieldOfViewCandidate")
                                 .property<&get_member<&C::satellite_id>>("satellite_id")
                                 .property<&get_member<&C::direction>>("direction")
                                 .done();
  return def;
}
