// The Python class ObservationResidual: twelve read-only numbers, made only by the library.
#include "binding/estimation_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

// Specialises vb::class_def so the binding layer can build the Python type for
// ObservationResidual. It registers no constructor, and each of the twelve properties is a
// getter-only get_member<> on the matching field.
template <>
vb::ClassDef& vb::class_def<vorantis::ObservationResidual>() {
  using namespace vorantis::binding;
  using R = vorantis::ObservationResidual;
  // The function-local static runs the builder chain only on the first call, and C++ makes that
  // initialisation thread-safe. Every later call returns the same ClassDef reference, so the type
  // is defined exactly once however often it is looked up.
  static vb::ClassDef& def = vb::ClassBuilder<R>("ObservationResidual")
                                 .property<&get_member<&R::range>>("range")
                                 .property<&get_member<&R::time>>("time")
                                 .property<&get_member<&R::radial>>("radial")
                                 .property<&get_member<&R::in_track>>("in_track")
                                 .property<&get_member<&R::cross_track>>("cross_track")
                                 .property<&get_member<&R::velocity>>("velocity")
                                 .property<&get_member<&R::radial_velocity>>("radial_velocity")
                                 .property<&get_member<&R::in_track_velocity>>("in_track_velocity")
                                 .property<&get_member<&R::cross_track_velocity>>("cross_track_velocity")
                                 .property<&get_member<&R::beta>>("beta")
                                 .property<&get_member<&R::height>>("height")
                                 .property<&get_member<&R::angular_momentum>>("angular_momentum")
                                 .done();
  // Returns a reference to the static, never a copy, so every module that adds this class shares
  // one definition.
  return def;
}
