// The Python class Sensor. A noise once given cannot be cleared: None is not a noise.
#include "binding/bodies_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

template <>
vb::ClassDef& vb::class_def<vorantis::Sensor>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  using S = Sensor;
  // The constructor takes only angular_noise. id, name and angular_noise have no setter, so they
  // are fixed once built. The other three noises go through sensor_set_* setters rather than
  // set_member.
  static vb::ClassDef& def =
      vb::ClassBuilder<S>("Sensor")
          .constructor<&sensor_new>({{"angular_noise"}})
          .property<&get_member<&S::id>>("id")
          .property<&get_member<&S::name>>("name")
          .property<&get_member<&S::angular_noise>>("angular_noise")
          .property<&get_member<&S::range_noise>, &sensor_set_range_noise>("range_noise")
          .property<&get_member<&S::range_rate_noise>, &sensor_set_range_rate_noise>("range_rate_noise")
          .property<&get_member<&S::angular_rate_noise>, &sensor_set_angular_rate_noise>("angular_rate_noise")
          .done();
  return def;
}
