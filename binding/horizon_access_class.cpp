// The Python class HorizonAccess; only the horizon-access search makes its objects.
#include "binding/elements_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

template <>
vb::ClassDef& vb::class_def<vorantis::HorizonAccess>() {
  using namespace vorantis::binding;
  using A = vorantis::HorizonAccess;
  // satellite_id and observatory_id are read-only. start and end each get a setter that replaces
  // only that one field with the value given.
  static vb::ClassDef& def = vb::ClassBuilder<A>("HorizonAccess")
                                 .property<&get_member<&A::satellite_id>>("satellite_id")
                                 .property<&get_member<&A::observatory_id>>("observatory_id")
                                 .property<&get_member<&A::start>, &set_member<&A::start>>("start")
                                 .property<&get_member<&A::end>, &set_member<&A::end>>("end")
                                 .done();
  return def;
}
