// The Python class TopocentricElements. Its line-of-sight vector has no setter: it follows the
// two angles.
#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// Wraps the free function so `static_method` can take it as a template argument; the epoch and
// both J2000 angles are forwarded unchanged.
TopocentricElements from_j2000(Epoch epoch, double right_ascension, double declination) {
  return topocentric_elements_from_j2000(epoch, right_ascension, declination);
}

}  // namespace
}  // namespace vorantis::binding

// The function-local static builds the class definition once, on the first call, and every later
// call returns that same record.
template <>
vb::ClassDef& vb::class_def<vorantis::TopocentricElements>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  using T = TopocentricElements;
  // The two angle properties use their own setters rather than `set_member`. `observed_direction`
  // has a getter only, so assigning to it from Python raises AttributeError.
  static vb::ClassDef& def =
      vb::ClassBuilder<T>("TopocentricElements")
          .constructor<&topocentric_elements_new>({{"right_ascension"}, {"declination"}})
          .static_method<&from_j2000>("from_j2000", {{"epoch"}, {"right_ascension"}, {"declination"}})
          .property<&get_member<&T::right_ascension>, &topocentric_set_right_ascension>("right_ascension")
          .property<&get_member<&T::declination>, &topocentric_set_declination>("declination")
          .property<&get_member<&T::range>, &set_member<&T::range>>("range")
          .property<&get_member<&T::range_rate>, &set_member<&T::range_rate>>("range_rate")
          .property<&get_member<&T::right_ascension_rate>, &set_member<&T::right_ascension_rate>>(
              "right_ascension_rate")
          .property<&get_member<&T::declination_rate>, &set_member<&T::declination_rate>>("declination_rate")
          .property<&get_member<&T::observed_direction>>("observed_direction")
          .done();
  return def;
}
