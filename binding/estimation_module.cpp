// The `estimation` submodule.
#include "binding/enums_classes.hpp"
#include "binding/estimation_classes.hpp"
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"

// No constructor is registered for Covariance in this builder. Elements are read and written by
// row i and column j, and covariance_type and sigmas are properties without a setter.
template <>
vb::ClassDef& vb::class_def<vorantis::Covariance>() {
  using namespace vorantis;
  static vb::ClassDef& def = vb::ClassBuilder<Covariance>("Covariance")
                                 .method<&covariance_get_element>("get_element", {{"i"}, {"j"}})
                                 .method<&covariance_set_element>("set_element", {{"i"}, {"j"}, {"value"}})
                                 .property<&covariance_type_of>("covariance_type")
                                 .property<&covariance_sigmas>("sigmas")
                                 .done();
  return def;
}

namespace vorantis::binding {

// Builds `estimation`. Covariance is added in its own statement after the other three, which keeps
// the class order given in the comment.
void register_estimation_module(PyObject* parent) {
  vb::ModuleBuilder module("estimation");
  // Class order: Observation, ObservationResidual, BatchLeastSquares, then Covariance.
  module.add_class<Observation>().add_class<ObservationResidual>().add_class<BatchLeastSquares>();
  module.add_class<Covariance>();
  // Registers the submodule in sys.modules as vorantis._vorantis.estimation.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.estimation'] = estimation");
}

}  // namespace vorantis::binding
