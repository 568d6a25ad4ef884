// The Python class Observatory.
#include "binding/bodies_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/enums_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/gil_release.hpp"
#include "src/sites/observatory_field_of_view.hpp"

namespace vorantis::binding {
namespace {

// The sensor arrives by value, already converted from the Python argument, and is moved on to
// observatory_add_sensor. This method and the constructor are the only ways to change the sensors
// list, because that property has no setter.
void add_sensor(Observatory& self, Sensor sensor) { observatory_add_sensor(self, std::move(sensor)); }

// Plain pass-through: the state is whatever observatory_state_at gives for the epoch, with no
// error path, unlike the topocentric and field-of-view methods.
CartesianState get_state_at_epoch(const Observatory& self, Epoch epoch) { return observatory_state_at(self, epoch); }

// The vb::Result passes the outcome of observatory_topocentric_to_satellite, value or error,
// straight back to the caller.
vb::Result<TopocentricElements> get_topocentric_to_satellite(const Observatory& self, Epoch epoch,
                                                             const Satellite& sat, ReferenceFrame reference_frame) {
  return observatory_topocentric_to_satellite(self, epoch, sat, reference_frame);
}

// Tests every member in parallel under the constellation's borrow, touching no Python object.
vb::Result<FieldOfViewReport> get_field_of_view_report(const Observatory& self, Epoch epoch,
                                                       TopocentricElements sensor_direction, double angular_threshold,
                                                       const Constellation& sats, ReferenceFrame reference_frame) {
  // The lambda captures every argument by reference. That is sound because without_gil only
  // returns once the lambda has finished, so the referenced parameters outlive it.
  return vb::without_gil([&] {
    return observatory_field_of_view_report(self, epoch, sensor_direction, angular_threshold, sats,
                                            reference_frame);
  });
}

// A second way to make an Observatory besides the latitude/longitude/altitude constructor. It
// returns vb::Result so a state that cannot become a site reaches Python as an error.
vb::Result<Observatory> from_cartesian_state(CartesianState state) { return observatory_from_cartesian_state(state); }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::Observatory>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  using O = Observatory;
  // id and name use plain set_member setters. Latitude, longitude and altitude are written only
  // through observatory_set_* functions, so assignments from Python pass through the same code as
  // the library's own. sensors is getter-only, so add_sensor is the way to change it.
  static vb::ClassDef& def =
      vb::ClassBuilder<O>("Observatory")
          .constructor<&observatory_new>({{"latitude"}, {"longitude"}, {"altitude"}})
          .property<&get_member<&O::id>, &set_member<&O::id>>("id", "site_id")
          .property<&get_member<&O::name>, &set_member<&O::name>>("name")
          .property<&get_member<&O::latitude>, &observatory_set_latitude>("latitude")
          .property<&get_member<&O::longitude>, &observatory_set_longitude>("longitude")
          .property<&get_member<&O::altitude>, &observatory_set_altitude>("altitude")
          .property<&get_member<&O::sensors>>("sensors")
          .method<&add_sensor>("add_sensor", {{"sensor"}})
          .method<&get_state_at_epoch>("get_state_at_epoch", {{"epoch"}})
          .method<&get_topocentric_to_satellite>("get_topocentric_to_satellite",
                                                 {{"epoch"}, {"sat"}, {"reference_frame"}})
          .method<&get_field_of_view_report>(
              "get_field_of_view_report",
              {{"epoch"}, {"sensor_direction"}, {"angular_threshold"}, {"sats"}, {"reference_frame"}})
          .static_method<&from_cartesian_state>("from_cartesian_state", {{"state"}})
          .done();
  return def;
}
