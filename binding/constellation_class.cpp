// The Python class Constellation.
#include "binding/bodies_classes.hpp"
#include "binding/catalogs_classes.hpp"
#include "binding/close_approach_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/ephemeris_class.hpp"
#include "binding/keyed_dict.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/gil_release.hpp"
#include "src/bodies/constellation_access_report.hpp"
#include "src/bodies/constellation_operations.hpp"

namespace vorantis::binding {
namespace {

// The Python constructor takes no arguments and yields a default-constructed, empty Constellation.
Constellation constellation_constructor() { return Constellation{}; }

// count is the size of satellites, converted to int64_t for Python.
int64_t member_count(const Constellation& self) { return static_cast<int64_t>(self.satellites.size()); }
std::vector<std::string> member_keys(const Constellation& self) { return constellation_keys(self); }
// The argument conversion has already registered the caller's satellite anew; that copy is stored.
void member_add(Constellation& self, std::string satellite_id, Satellite sat) {
  constellation_add(self, satellite_id, std::move(sat));
}
// get returns an optional, which is None in Python when the id is not found. self[id] goes through
// constellation_item instead, whose Result carries an error.
std::optional<Satellite> member_get(const Constellation& self, std::string satellite_id) {
  return constellation_get_satellite(self, satellite_id);
}
vb::Result<Satellite> member_item(const Constellation& self, std::string satellite_id) {
  return constellation_item(self, satellite_id);
}
// self[id] = sat calls the same constellation_add as add(), so both paths store a member the same
// way.
void member_set_item(Constellation& self, std::string satellite_id, Satellite sat) {
  constellation_add(self, satellite_id, std::move(sat));
}
// remove and clear go through the satellite_map_* helpers rather than editing satellites directly.
void member_remove(Constellation& self, std::string satellite_id) { satellite_map_remove(self, satellite_id); }
void member_clear(Constellation& self) { satellite_map_clear(self); }

// The operations below register, propagate and search member by member on the pool and touch no
// Python object until their results are converted: other Python threads run meanwhile.
vb::Result<Constellation> from_tle_catalog(const TLECatalog& catalog) {
  return vb::without_gil([&] { return constellation_from_tle_catalog(catalog); });
}

// The states are computed with the GIL released, then converted to a dict with it held. The member
// index used for keys must be the one the states were built from.
PyObject* get_states_at_epoch(const Constellation& self, Epoch epoch) {
  auto states = vb::without_gil([&] { return constellation_states_at(self, epoch); });
  // The index the states were labelled with: the members cannot change while self is borrowed.
  return member_keyed_dict(*constellation_member_index(self), std::move(states));
}
// step_size is passed as its day count. keyed_dict turns the result into a Python dict once the
// GIL is back.
PyObject* get_ephemeris(const Constellation& self, Epoch start_epoch, Epoch end_epoch, TimeSpan step_size) {
  return keyed_dict(
      vb::without_gil([&] { return constellation_ephemerides(self, start_epoch, end_epoch, step_size.days); }));
}
PyObject* get_plot_data(const Constellation& self, Epoch start, Epoch end, TimeSpan step) {
  return keyed_dict(vb::without_gil([&] { return constellation_plot_data(self, start, end, step.days); }));
}
// self is taken non-const and the stepped Constellation is returned by value, as a new Python
// object.
Constellation step_to_epoch(Constellation& self, Epoch epoch) {
  return vb::without_gil([&] { return constellation_step_to_epoch(self, epoch); });
}
// min_duration is passed as days and min_el as a plain number. Any failure from the report
// function comes back through the Result.
vb::Result<HorizonAccessReport> get_horizon_access_report(const Constellation& self, const Observatory& site,
                                                          Epoch start, Epoch end, double min_el,
                                                          TimeSpan min_duration) {
  return vb::without_gil([&] {
    return constellation_horizon_access_report(self, site, start, end, min_el, min_duration.days);
  });
}
// Both close-approach searches return a CloseApproachReport for the given window and
// distance_threshold. The vs_one form also takes a single Satellite.
vb::Result<CloseApproachReport> get_ca_report_vs_one(const Constellation& self, const Satellite& sat, Epoch start,
                                                     Epoch end, double distance_threshold) {
  return vb::without_gil([&] {
    return constellation_close_approach_report_vs_one(self, sat, start, end, distance_threshold);
  });
}
vb::Result<CloseApproachReport> get_ca_report_vs_many(const Constellation& self, Epoch start, Epoch end,
                                                      double distance_threshold) {
  return vb::without_gil(
      [&] { return constellation_close_approach_report_vs_many(self, start, end, distance_threshold); });
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::Constellation>() {
  using namespace vorantis::binding;
  using C = vorantis::Constellation;
  // Built once, on first use. from_tle_catalog is static, so it is called on the class itself.
  // Indexing binds self[satellite_id] for reading and self[satellite_id] = state for assignment.
  static vb::ClassDef& def =
      vb::ClassBuilder<C>("Constellation")
          .constructor<&constellation_constructor>({})
          .property<&get_member<&C::name>, &set_member<&C::name>>("name")
          .property<&member_count>("count")
          .method<&member_keys>("keys")
          .method<&member_add>("add", {{"satellite_id"}, {"sat"}})
          .method<&member_get>("get", {{"satellite_id"}})
          .method<&member_remove>("remove", {{"satellite_id"}})
          .method<&member_clear>("clear")
          .item_get<&member_item>("satellite_id")
          .item_set<&member_set_item>("satellite_id", "state")
          .static_method<&from_tle_catalog>("from_tle_catalog", {{"catalog"}})
          .method<&get_states_at_epoch>("get_states_at_epoch", {{"epoch"}})
          .method<&get_ephemeris>("get_ephemeris", {{"start_epoch"}, {"end_epoch"}, {"step_size"}})
          .method<&get_plot_data>("get_plot_data", {{"start"}, {"end"}, {"step"}})
          .method<&step_to_epoch>("step_to_epoch", {{"epoch"}})
          .method<&get_horizon_access_report>("get_horizon_access_report",
                                              {{"site"}, {"start"}, {"end"}, {"min_el"}, {"min_duration"}})
          .method<&get_ca_report_vs_one>("get_ca_report_vs_one",
                                         {{"sat"}, {"start"}, {"end"}, {"distance_threshold"}})
          .method<&get_ca_report_vs_many>("get_ca_report_vs_many", {{"start"}, {"end"}, {"distance_threshold"}})
          .done();
  return def;
}
