// The Python class FieldOfViewReport; Observatory.get_field_of_view_report makes its objects with
// candidates.
#include "binding/elements_classes.hpp"
#include "binding/enums_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// Backs Python's FieldOfViewReport(...) constructor. The sensor position arrives as a
// CartesianVector and is converted with as_array to the record's array form, then passed to
// field_of_view_report_new, whose Result may carry an error.
vb::Result<FieldOfViewReport> report_constructor(Epoch epoch, CartesianVector sensor_position,
                                                 TopocentricElements sensor_direction, double fov_angle,
                                                 ReferenceFrame reference_frame) {
  return field_of_view_report_new(epoch, as_array(sensor_position), sensor_direction, fov_angle, reference_frame);
}

// The record stores the position as an array, so this getter converts it back with as_vector
// instead of using get_member.
CartesianVector sensor_position(const FieldOfViewReport& self) { return as_vector(self.sensor_position); }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::FieldOfViewReport>() {
  using namespace vorantis::binding;
  using R = vorantis::FieldOfViewReport;
  // All six properties are read-only. Because get_member returns the field by value, candidates
  // hands out a copy of the report's list, and changing that copy leaves the report as it was.
  static vb::ClassDef& def =
      vb::ClassBuilder<R>("FieldOfViewReport")
          .constructor<&report_constructor>(
              {{"epoch"}, {"sensor_position"}, {"sensor_direction"}, {"fov_angle"}, {"reference_frame"}})
          .property<&get_member<&R::epoch>>("epoch")
          .property<&get_member<&R::reference_frame>>("reference_frame")
          .property<&sensor_position>("sensor_position")
          .property<&get_member<&R::sensor_direction>>("sensor_direction")
          .property<&get_member<&R::fov_angle>>("fov_angle")
          .property<&get_member<&R::candidates>>("candidates")
          .done();
  return def;
}
