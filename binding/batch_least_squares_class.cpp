// The Python class BatchLeastSquares. Its a-priori satellite can be replaced but not read back,
// and the last correction stays inside.
#include "binding/bodies_classes.hpp"
#include "binding/enums_classes.hpp"
#include "binding/estimation_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"
#include "binding/vb/gil_release.hpp"
#include "src/estimation/batch_least_squares_iteration.hpp"

namespace vorantis::binding {
namespace {

using B = BatchLeastSquares;

// Backs BatchLeastSquares(obs, a_priori). The observation vector is taken by value and moved into
// batch_least_squares_new, so it is not copied a second time.
vb::Result<B> construct(std::vector<Observation> obs, const Satellite& a_priori) {
  return batch_least_squares_new(std::move(obs), a_priori);
}

// A fit runs long and touches no Python object: other Python threads run meanwhile.
vb::Result<void> iterate(B& self) { return vb::without_gil([&] { return batch_least_squares_iterate(self); }); }

// A failed iteration is raised as a RuntimeError whose one argument is the iteration's own
// RuntimeError, so a caller can tell it from a solve that could not start.
PyObject* solve(B& self) {
  // The GIL is released only around the solve itself. It is held again before any Python exception
  // is built below, because those calls need it.
  std::optional<SolveFailure> failure = vb::without_gil([&] { return batch_least_squares_solve(self); });
  if (!failure) return vb::none();
  // A failure from outside an iteration is raised as its own error, with no wrapping.
  if (!failure->in_iteration) vb::raise(failure->error);
  // The iteration's error is set as the pending exception, then fetched out and normalized, so
  // that value is an exception instance and not a bare value.
  vb::set_error(failure->error);
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  // Only the exception instance is kept, owned by inner. The fetched type and traceback references
  // are released because the instance is rewrapped below.
  vb::Ref inner = vb::Ref::steal(value);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  // If normalization produced no instance, whatever error is now pending is propagated instead.
  if (!inner) vb::throw_pending();
  // Builds RuntimeError(inner). checked turns a failed call into the pending Python error.
  vb::Ref outer = vb::checked(PyObject_CallOneArg(PyExc_RuntimeError, inner.get()));
  // Shown as the direct cause in tracebacks (the call takes a reference of its own).
  PyException_SetCause(outer.get(), vb::Ref::borrow(inner.get()).release());
  // Makes outer the pending exception. PythonErrorSet then tells the binding layer that an
  // exception is already set and must not be replaced.
  PyErr_SetObject(PyExc_RuntimeError, outer.get());
  throw vb::PythonErrorSet{};
}

// reset forwards to batch_least_squares_reset_estimate; a failure comes back through the Result.
vb::Result<void> reset(B& self) { return batch_least_squares_reset_estimate(self); }

// current_estimate gives Python a clone, so edits to the returned Satellite never reach the fit's
// own estimate.
Satellite get_current_estimate(const B& self) { return self.current_estimate.clone(); }
// Copies each (epoch, residual) entry into a tuple, keeping list order, so Python receives a list
// of 2-tuples.
std::vector<std::tuple<Epoch, ObservationResidual>> get_residuals(const B& self) {
  std::vector<std::tuple<Epoch, ObservationResidual>> residuals;
  for (auto& [epoch, residual] : batch_least_squares_residual_list(self)) residuals.emplace_back(epoch, residual);
  return residuals;
}
// rms and covariance are optional; they are None in Python whenever the helper returns no value.
std::optional<double> get_rms(const B& self) { return batch_least_squares_rms(self); }
std::optional<Covariance> get_covariance(const B& self) { return batch_least_squares_covariance(self); }

vb::Result<void> set_output_type(B& self, KeplerianType type) { return batch_least_squares_set_output_type(self, type); }
vb::Result<void> set_a_priori(B& self, const Satellite& a_priori) { return batch_least_squares_set_a_priori(self, a_priori); }
vb::Result<void> set_observations(B& self, std::vector<Observation> obs) {
  return batch_least_squares_set_observations(self, std::move(obs));
}
vb::Result<void> set_estimate_drag(B& self, bool use_drag) { return batch_least_squares_set_estimate_drag(self, use_drag); }
vb::Result<void> set_estimate_srp(B& self, bool use_srp) { return batch_least_squares_set_estimate_srp(self, use_srp); }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::BatchLeastSquares>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  // Built once, on first use; later calls return the same definition. a_priori has only a setter,
  // so Python can assign it but never read it. converged, iteration_count and weighted_rms are
  // read-only members.
  static vb::ClassDef& def =
      vb::ClassBuilder<B>("BatchLeastSquares")
          .constructor<&construct>({{"obs"}, {"a_priori"}})
          .method<&iterate>("iterate")
          .method<&solve>("solve")
          .method<&reset>("reset")
          .property<&get_member<&B::output_type>, &set_output_type>("output_type", "output_keplerian_type")
          .property<&get_member<&B::converged>>("converged")
          .property<&get_current_estimate>("current_estimate")
          .property<&get_member<&B::iteration_count>>("iteration_count")
          .property<&get_member<&B::weighted_rms>>("weighted_rms")
          .property<&get_rms>("rms")
          .property<&get_member<&B::observations>, &set_observations>("observations", "obs")
          .property<&get_residuals>("residuals")
          .property<&get_member<&B::max_iterations>, &set_member<&B::max_iterations>>("max_iterations")
          .property<&get_member<&B::estimate_drag>, &set_estimate_drag>("estimate_drag", "use_drag")
          .property<&get_member<&B::estimate_srp>, &set_estimate_srp>("estimate_srp", "use_srp")
          .property<&get_covariance>("covariance")
          .write_only_property<&set_a_priori>("a_priori")
          .done();
  return def;
}
