// The `propagation` submodule: ForceProperties, the propagator classes, then the B* conversion.
#include "binding/inertial_propagator_class.hpp"
#include "binding/member_access.hpp"
#include "binding/propagation_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/elements/force_properties_terms.hpp"

namespace vorantis::binding {
namespace {

// The parameter order must match the keyword list given to .constructor below. The braced return
// fills ForceProperties in field declaration order, so reordering the struct's fields would
// silently swap values, for example srp_area and drag_coefficient.
ForceProperties force_properties_new(double srp_coefficient, double srp_area, double drag_coefficient,
                                     double drag_area, double mass, double mean_motion_dot,
                                     double mean_motion_dot_dot) {
  // Aggregate initialisation: seven doubles map to the seven stored fields, in order.
  return {srp_coefficient, srp_area, drag_coefficient, drag_area, mass, mean_motion_dot, mean_motion_dot_dot};
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::ForceProperties>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  using F = ForceProperties;
  // The seven stored fields each get a getter and a set_member setter. srp_term, drag_term and
  // b_star are getter-only properties served by force_srp_term, force_drag_term and force_b_star,
  // so Python can change them only through the stored fields.
  static vb::ClassDef& def =
      vb::ClassBuilder<F>("ForceProperties")
          .constructor<&force_properties_new>({{"srp_coefficient"}, {"srp_area"}, {"drag_coefficient"},
                                               {"drag_area"}, {"mass"}, {"mean_motion_dot"},
                                               {"mean_motion_dot_dot"}})
          .property<&get_member<&F::srp_coefficient>, &set_member<&F::srp_coefficient>>("srp_coefficient")
          // Readable as well as writable: a value that enters srp_term should be inspectable.
          .property<&get_member<&F::srp_area>, &set_member<&F::srp_area>>("srp_area")
          .property<&get_member<&F::drag_coefficient>, &set_member<&F::drag_coefficient>>("drag_coefficient")
          .property<&get_member<&F::drag_area>, &set_member<&F::drag_area>>("drag_area")
          .property<&get_member<&F::mass>, &set_member<&F::mass>>("mass")
          .property<&get_member<&F::mean_motion_dot>, &set_member<&F::mean_motion_dot>>("mean_motion_dot")
          .property<&get_member<&F::mean_motion_dot_dot>, &set_member<&F::mean_motion_dot_dot>>("mean_motion_dot_dot")
          .property<&force_srp_term>("srp_term")
          .property<&force_drag_term>("drag_term")
          .property<&force_b_star>("b_star")
          .done();
  return def;
}

namespace vorantis::binding {

// Adds the ForceProperties class first, then the propagator classes, then the two conversion
// functions. The sys.modules alias is attached last, once the module holds everything.
void register_propagation_module(PyObject* parent) {
  vb::ModuleBuilder module("propagation");
  module.add_class<ForceProperties>();
  add_propagator_classes(module);
  // Two module-level conversions, each taking a single keyword argument. They return through the
  // function binding, not through a ForceProperties instance.
  module.function<&b_star_to_drag_coefficient>("b_star_to_drag_coefficient", {{"b_star"}})
      .function<&drag_coefficient_to_b_star>("drag_coefficient_to_b_star", {{"drag_coefficient"}});
  // The snippet stores the module in sys.modules, so `import vorantis._vorantis.propagation`
  // resolves to this object.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.propagation'] = propagation");
}

}  // namespace vorantis::binding
