// The Python class HorizonElements.
#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// Only azimuth and elevation are taken. The braced initialization leaves range and the three rates
// at their default member initializers, or value-initialized if they have none.
HorizonElements horizon_elements_new(double azimuth, double elevation) { return {azimuth, elevation}; }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::HorizonElements>() {
  using namespace vorantis::binding;
  using H = vorantis::HorizonElements;
  // All six fields have both a getter and a setter, so range and the rates can be filled in after
  // construction.
  static vb::ClassDef& def =
      vb::ClassBuilder<H>("HorizonElements")
          .constructor<&horizon_elements_new>({{"azimuth"}, {"elevation"}})
          .property<&get_member<&H::azimuth>, &set_member<&H::azimuth>>("azimuth")
          .property<&get_member<&H::elevation>, &set_member<&H::elevation>>("elevation")
          .property<&get_member<&H::range>, &set_member<&H::range>>("range")
          .property<&get_member<&H::range_rate>, &set_member<&H::range_rate>>("range_rate")
          .property<&get_member<&H::azimuth_rate>, &set_member<&H::azimuth_rate>>("azimuth_rate")
          .property<&get_member<&H::elevation_rate>, &set_member<&H::elevation_rate>>("elevation_rate")
          .done();
  return def;
}
