// The Python class Satellite.
#include "binding/bodies_classes.hpp"
#include "binding/close_approach_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/ephemeris_class.hpp"
#include "binding/member_access.hpp"
#include "binding/propagation_classes.hpp"
#include "binding/time_classes.hpp"
#include "binding/tle_class.hpp"
#include "src/bodies/satellite_access_report.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/bodies/satellite_screening.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/gil_release.hpp"
#include "src/bodies/satellite_plot_data.hpp"
#include "src/elements/sampling_guard.hpp"

namespace vorantis::binding {
namespace {

// Wraps satellite_new so the Python constructor takes no arguments; every other field is set later
// through properties.
Satellite satellite_constructor() { return satellite_new(); }

// The optional return lets satellite_state_at report "no state" for an epoch without raising an
// error.
std::optional<CartesianState> get_state_at_epoch(const Satellite& self, Epoch epoch) {
  return satellite_state_at(self, epoch);
}

// Takes self by non-const reference because stepping changes the satellite in place. A failed step
// comes back as the Result's error.
vb::Result<void> step_to_epoch(Satellite& self, Epoch epoch) { return satellite_step_to_epoch(self, epoch); }

// self is the satellite being described, and origin is the frame centre. The C++ order (self,
// origin, epoch) matches the Python keywords (origin, epoch) after self.
std::optional<RelativeState> get_relative_state_at_epoch(const Satellite& self, const Satellite& origin, Epoch epoch) {
  return satellite_relative_state(self, origin, epoch);
}

vb::Result<std::optional<BoreToBodyAngles>> get_body_angles_at_epoch(const Satellite& self, const Satellite& other,
                                                                      Epoch epoch) {
  return satellite_body_angles(self, other, epoch);
}

// Sampling bodies run long and touch no Python object: other Python threads run meanwhile.
vb::Result<std::optional<Ephemeris>> get_ephemeris(const Satellite& self, Epoch start_epoch, Epoch end_epoch,
                                                   TimeSpan step) {
  // step.days unwraps the TimeSpan into a raw day count, because satellite_get_ephemeris takes a
  // double. The lambda runs with the GIL released.
  return vb::without_gil([&] { return satellite_get_ephemeris(self, start_epoch, end_epoch, step.days); });
}

vb::Result<std::optional<CloseApproach>> get_close_approach(const Satellite& self, const Satellite& other,
                                                            Epoch start_epoch, Epoch end_epoch,
                                                            double distance_threshold) {
  // Captures by reference; without_gil blocks until the search finishes, so start_epoch, end_epoch
  // and distance_threshold stay valid.
  return vb::without_gil(
      [&] { return satellite_get_close_approach(self, other, start_epoch, end_epoch, distance_threshold); });
}

vb::Result<std::optional<HorizonAccessReport>> get_observatory_access_report(
    const Satellite& self, std::vector<Observatory> observatories, Epoch start, Epoch end, double min_el,
    TimeSpan min_duration) {
  // observatories is a by-value vector, so the Python sequence has been converted before the GIL
  // is released and the lambda reads only C++ data. min_duration is passed on as days.
  return vb::without_gil([&] {
    return satellite_get_observatory_access_report(self, observatories, start, end, min_el, min_duration.days);
  });
}

// Two layers: the Result carries an error, and an ok value may still be an empty optional when
// satellite_to_tle has no TLE to give.
vb::Result<std::optional<TLE>> to_tle(const Satellite& self) { return satellite_to_tle(self); }

// The TLE is moved into satellite_try_from_tle. Its Result makes a TLE that cannot become a
// satellite an error, not a half-built Satellite.
vb::Result<Satellite> from_tle(TLE tle) { return satellite_try_from_tle(std::move(tle)); }

// Used as the keplerian_state property setter, so an assignment from Python can fail with the
// Result's error instead of storing the value.
vb::Result<void> set_keplerian_state(Satellite& self, KeplerianState state) {
  return satellite_set_keplerian_state(self, state);
}
// The force_properties setter works the same way, with satellite_set_force_properties deciding
// whether the assignment is accepted.
vb::Result<void> set_force_properties(Satellite& self, ForceProperties properties) {
  return satellite_set_force_properties(self, properties);
}
// periapsis and apoapsis are getter-only properties; an empty optional comes straight from
// satellite_periapsis or satellite_apoapsis.
std::optional<double> get_periapsis(const Satellite& self) { return satellite_periapsis(self); }
std::optional<double> get_apoapsis(const Satellite& self) { return satellite_apoapsis(self); }
// The sampling loop trusts its step, so a step that cannot reach the end is refused here.
vb::Result<std::optional<OrbitPlotData>> get_plot_data(const Satellite& self, Epoch start, Epoch end,
                                                       TimeSpan step) {
  // The check runs before without_gil and uses the same day counts that sampling will get. A step
  // that sampling_point_count rejects therefore returns its error without releasing the GIL or
  // starting the loop.
  auto count = sampling_point_count(start.days_since_1950, end.days_since_1950, step.days);
  // Only the error is used; a valid count is discarded, and satellite_get_plot_data works from
  // start, end and step.days itself.
  if (!count.ok()) return std::move(count).error();
  return vb::without_gil([&] { return satellite_get_plot_data(self, start, end, step.days); });
}

std::optional<GeodeticPosition> get_geodetic_position(const Satellite& self) {
  return satellite_geodetic_position(self);
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::Satellite>() {
  using namespace vorantis::binding;
  using S = vorantis::Satellite;
  // subclassable() lets Python code derive from Satellite. keplerian_state and force_properties
  // are writable only through the validating setters above, while periapsis, apoapsis and
  // geodetic_position have no setter. id carries the second name "satellite_id".
  static vb::ClassDef& def =
      vb::ClassBuilder<S>("Satellite")
          .subclassable()
          .constructor<&satellite_constructor>({})
          .method<&get_state_at_epoch>("get_state_at_epoch", {{"epoch"}})
          .method<&step_to_epoch>("step_to_epoch", {{"epoch"}})
          .method<&get_relative_state_at_epoch>("get_relative_state_at_epoch", {{"origin"}, {"epoch"}})
          .method<&get_body_angles_at_epoch>("get_body_angles_at_epoch", {{"other"}, {"epoch"}})
          .method<&get_ephemeris>("get_ephemeris", {{"start_epoch"}, {"end_epoch"}, {"step"}})
          .method<&get_close_approach>("get_close_approach",
                                       {{"other"}, {"start_epoch"}, {"end_epoch"}, {"distance_threshold"}})
          .method<&get_observatory_access_report>(
              "get_observatory_access_report",
              {{"observatories"}, {"start"}, {"end"}, {"min_el"}, {"min_duration"}})
          .method<&to_tle>("to_tle")
          .method<&get_plot_data>("get_plot_data", {{"start"}, {"end"}, {"step"}})
          .static_method<&from_tle>("from_tle", {{"tle"}})
          .property<&get_member<&S::id>, &set_member<&S::id>>("id", "satellite_id")
          .property<&get_member<&S::name>, &set_member<&S::name>>("name")
          .property<&get_member<&S::norad_id>, &set_member<&S::norad_id>>("norad_id")
          .property<&get_member<&S::keplerian_state>, &set_keplerian_state>("keplerian_state")
          .property<&get_member<&S::force_properties>, &set_force_properties>("force_properties")
          .property<&get_periapsis>("periapsis")
          .property<&get_apoapsis>("apoapsis")
          .property<&get_geodetic_position>("geodetic_position")
          .done();
  return def;
}
