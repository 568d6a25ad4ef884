// The Python class HorizonState: an epoch and horizon elements, whose fields it also shows directly.
#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// The epoch and the elements are taken by value and stored as given.
HorizonState horizon_state_new(Epoch epoch, HorizonElements elements) { return {epoch, elements}; }

// Static factory: builds a HorizonState from a sensor state and a target state, both TEME
// Cartesian, by handing them to horizon_state_from_teme_states.
HorizonState from_teme_states(CartesianState sensor_teme, CartesianState target_teme) {
  return horizon_state_from_teme_states(sensor_teme, target_teme);
}

// Works like get_member, but M names a HorizonElements field reached through self.elements; for
// example, get_element<&HorizonElements::azimuth> returns a copy of self.elements.azimuth.
template <auto M>
typename MemberOf<decltype(M)>::Value get_element(const HorizonState& self) {
  return self.elements.*M;
}

// Writes one element in place inside the state's own elements, leaving the epoch and the other
// elements untouched; unlike set_member, the value is assigned as given rather than moved.
template <auto M>
void set_element(HorizonState& self, typename MemberOf<decltype(M)>::Value value) {
  self.elements.*M = value;
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::HorizonState>() {
  using namespace vorantis::binding;
  using S = vorantis::HorizonState;
  using H = vorantis::HorizonElements;
  // The elements property copies the whole HorizonElements in and out, while the six flat
  // properties each reach a single field of it. Changing the object read from elements therefore
  // does not change the state; only the setters do.
  static vb::ClassDef& def =
      vb::ClassBuilder<S>("HorizonState")
          .constructor<&horizon_state_new>({{"epoch"}, {"elements"}})
          .static_method<&from_teme_states>("from_teme_states", {{"sensor_teme"}, {"target_teme"}})
          .property<&get_member<&S::epoch>, &set_member<&S::epoch>>("epoch")
          .property<&get_member<&S::elements>, &set_member<&S::elements>>("elements")
          .property<&get_element<&H::azimuth>, &set_element<&H::azimuth>>("azimuth")
          .property<&get_element<&H::elevation>, &set_element<&H::elevation>>("elevation")
          .property<&get_element<&H::range>, &set_element<&H::range>>("range")
          .property<&get_element<&H::range_rate>, &set_element<&H::range_rate>>("range_rate")
          .property<&get_element<&H::azimuth_rate>, &set_element<&H::azimuth_rate>>("azimuth_rate")
          .property<&get_element<&H::elevation_rate>, &set_element<&H::elevation_rate>>("elevation_rate")
          .done();
  return def;
}
