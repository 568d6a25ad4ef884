// The Python class Ephemeris. Ephemeris arguments are borrowed for the call, never copied.
#include "binding/ephemeris_class.hpp"

#include "binding/close_approach_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/stoppable_with_gil.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/ephemeris/horizon_access_search.hpp"

namespace vorantis::binding {
namespace {

// Backs Python's Ephemeris(...) constructor: the id is taken by value and moved on to
// ephemeris_try_new, whose Result carries either the new record or the error.
vb::Result<Ephemeris> ephemeris_constructor(std::string satellite_id, std::optional<int32_t> norad_id,
                                            CartesianState state) {
  return ephemeris_try_new(std::move(satellite_id), norad_id, state);
}

// Gives an empty Result on success; any failure from ephemeris_try_add_state passes through
// unchanged.
vb::Result<void> add_state(const Ephemeris& self, CartesianState state) { return ephemeris_try_add_state(self, state); }

// Returns no state, rather than an error, when ephemeris_state_at finds none for the epoch.
std::optional<CartesianState> get_state_at_epoch(const Ephemeris& self, Epoch epoch) {
  return ephemeris_state_at(self, epoch);
}

// The search keeps the interpreter lock: a shared borrow lets another thread add states to either
// table meanwhile. Tables of millions of states take seconds, so Ctrl-C still stops it.
vb::Result<std::optional<std::vector<HorizonAccess>>> get_horizon_accesses(const Ephemeris& self,
                                                                          const Ephemeris& sensor, double min_el,
                                                                          TimeSpan min_duration) {
  // The lambda captures by reference, so self and sensor must stay alive for the whole search. The
  // TimeSpan is passed on only as its days field; for example, half a day arrives as 0.5.
  return vb::stoppable_with_gil(
      [&] { return ephemeris_get_horizon_accesses(self, sensor, min_el, min_duration.days); });
}

// Unlike the horizon search, this search is not wrapped in stoppable_with_gil and runs as one
// plain call.
vb::Result<std::optional<CloseApproach>> get_close_approach(const Ephemeris& self, const Ephemeris& other,
                                                            double distance_threshold) {
  return ephemeris_get_close_approach(self, other, distance_threshold);
}

// Backs the read-only number_of_states property; because the count comes back as a Result, a
// failure surfaces when the attribute is read.
vb::Result<int32_t> number_of_states(const Ephemeris& self) { return ephemeris_number_of_states(self); }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::Ephemeris>() {
  using namespace vorantis::binding;
  using E = vorantis::Ephemeris;
  // The static reference builds the class description on the first call only. satellite_id and key
  // are plain field copies through get_member, while number_of_states goes through the wrapper
  // above.
  static vb::ClassDef& def =
      vb::ClassBuilder<E>("Ephemeris")
          .constructor<&ephemeris_constructor>({{"satellite_id"}, {"norad_id"}, {"state"}})
          .method<&add_state>("add_state", {{"state"}})
          .method<&get_state_at_epoch>("get_state_at_epoch", {{"epoch"}})
          .method<&get_horizon_accesses>("get_horizon_accesses", {{"sensor"}, {"min_el"}, {"min_duration"}})
          .method<&get_close_approach>("get_close_approach", {{"other"}, {"distance_threshold"}})
          .property<&get_member<&E::satellite_id>>("satellite_id")
          .property<&get_member<&E::key>>("key")
          .property<&number_of_states>("number_of_states")
          .done();
  return def;
}
