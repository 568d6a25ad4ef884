// The Python classes InertialPropagator and SGP4Output.
#include "binding/inertial_propagator_class.hpp"

#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/propagation_classes.hpp"
#include "binding/time_classes.hpp"
#include "binding/tle_class.hpp"

namespace vorantis::binding {
namespace {

// The argument is already a copy with its own TLE-store key.
vb::Result<InertialPropagator> propagator_from_tle(TLE tle) { return InertialPropagator::try_from_tle(std::move(tle)); }

// Returns no state when state_at yields none for the epoch; the Keplerian lookup below is a
// separate call on the propagator.
std::optional<CartesianState> propagator_state(const InertialPropagator& self, Epoch epoch) {
  return self.state_at(epoch);
}

std::optional<KeplerianState> propagator_keplerian_state_at(const InertialPropagator& self, Epoch epoch) {
  return self.keplerian_state_at(epoch);
}

// keyed_state and force_properties both come from the propagator's TLE. When tle() is empty,
// reading either property fails with a runtime error carrying kOsculatingNotImplemented.
vb::Result<KeplerianState> propagator_keplerian_state(const InertialPropagator& self) {
  if (!self.tle()) return vb::runtime_error(kOsculatingNotImplemented);
  return self.tle()->keplerian_state;
}

vb::Result<ForceProperties> propagator_force_properties(const InertialPropagator& self) {
  if (!self.tle()) return vb::runtime_error(kOsculatingNotImplemented);
  return self.tle()->force_properties;
}

}  // namespace

// Adds InertialPropagator and then SGP4Output, in that order, to whichever builder the caller
// passes.
void add_propagator_classes(vb::ModuleBuilder& module) {
  module.add_class<InertialPropagator>().add_class<SGP4Output>();
}

}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::InertialPropagator>() {
  using namespace vorantis::binding;
  // from_tle is the only way to create an object registered here; no constructor is listed. The
  // two state lookups return optionals, and the two properties return Results that can fail.
  static vb::ClassDef& def = vb::ClassBuilder<vorantis::InertialPropagator>("InertialPropagator")
                                 .static_method<&propagator_from_tle>("from_tle", {{"tle"}})
                                 .method<&propagator_state>("get_cartesian_state_at_epoch", {{"epoch"}})
                                 .method<&propagator_keplerian_state_at>("get_keplerian_state_at_epoch", {{"epoch"}})
                                 .property<&propagator_keplerian_state>("keplerian_state")
                                 .property<&propagator_force_properties>("force_properties")
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<vorantis::SGP4Output>() {
  using namespace vorantis::binding;
  using O = vorantis::SGP4Output;
  // Four read-only properties, each returning a copy of the matching field of the output record.
  static vb::ClassDef& def = vb::ClassBuilder<O>("SGP4Output")
                                 .property<&get_member<&O::cartesian_state>>("cartesian_state")
                                 .property<&get_member<&O::mean_elements>>("mean_elements")
                                 .property<&get_member<&O::osculating_elements>>("osculating_elements")
                                 .property<&get_member<&O::geodetic_position>>("geodetic_position")
                                 .done();
  return def;
}
