// The `time` submodule: TimeSpan, Epoch and TimeComponents.
#include "binding/enums_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/registrars.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/time/epoch_conversions.hpp"
#include "src/time/epoch_text.hpp"
#include "src/time/time_components_methods.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis::binding {
namespace {

// ---- Epoch operators -------------------------------------------------------------------------

// epoch + span only; anything else is left to Python (so span + epoch and epoch + 1.0 raise its
// own TypeError).
PyObject* epoch_add(const Epoch& epoch, PyObject* other) {
  // try_borrow is empty when other is not a TimeSpan. Returning NotImplemented then lets Python
  // try the right operand's reflected method before raising.
  auto span = vb::try_borrow<TimeSpan>(other);
  if (!span) return vb::not_implemented();
  // The span shifts the day count and the time system is kept. For example, an epoch at 100.0 plus
  // a span of 0.5 days gives 100.5 in the same system, with no conversion.
  return vb::new_object(Epoch{epoch.days_since_1950 + span->get().days, epoch.time_system});
}

// epoch - epoch is a TimeSpan (the right one converted to the left's system first); epoch - span
// an Epoch with the left's label.
PyObject* epoch_subtract(const Epoch& epoch, PyObject* other) {
  // Epoch is tried before TimeSpan, so epoch - epoch always takes the epoch_difference path and
  // yields a TimeSpan.
  if (auto right = vb::try_borrow<Epoch>(other)) return vb::new_object(epoch_difference(epoch, right->get()));
  // Mirrors epoch_add: 100.5 minus a 0.25-day span gives an Epoch at 100.25, still labelled with
  // the left operand's system.
  if (auto span = vb::try_borrow<TimeSpan>(other))
    return vb::new_object(Epoch{epoch.days_since_1950 - span->get().days, epoch.time_system});
  // Unlike epoch_add, this raises TypeError itself rather than returning NotImplemented, so Python
  // never tries the right operand's __rsub__.
  vb::raise(vb::type_error("Unsupported operand type for -"));
}

// Ordering looks at the counts only; == also needs equal labels, while != looks at the counts
// alone, so equal counts with different labels are neither == nor !=.
PyObject* epoch_compare(const Epoch& epoch, PyObject* other, int op) {
  // Py_LT through Py_GE are the six comparison codes; anything else aborts before any operand is
  // looked at.
  if (op < Py_LT || op > Py_GE) vb::abort("invalid compareop");
  auto right = vb::try_borrow<Epoch>(other);
  // A non-Epoch operand gives NotImplemented. For == and != Python then falls back to identity, so
  // comparing with another type gives False or True rather than an error.
  if (!right) return vb::not_implemented();
  const double a = epoch.days_since_1950;
  const double b = right->get().days_since_1950;
  switch (op) {
    case Py_LT: return vb::to_py(a < b);
    case Py_LE: return vb::to_py(a <= b);
    case Py_GT: return vb::to_py(a > b);
    case Py_GE: return vb::to_py(a >= b);
    // With equal counts of 100.0 but different labels, == is False here and the != branch is also
    // False, because a != b fails.
    case Py_EQ: return vb::to_py(a == b && epoch.time_system == right->get().time_system);
    // Only Py_NE reaches default, because the guard above limits op to six codes and the other
    // five have their own cases.
    default: return vb::to_py(a != b);
  }
}

// ---- TimeComponents --------------------------------------------------------------------------

PyObject* time_components_compare(const TimeComponents& components, PyObject* other, int op) {
  if (op < Py_LT || op > Py_GE) vb::abort("invalid compareop");
  // Ordering between TimeComponents is not defined, so <, <=, > and >= return NotImplemented, and
  // Python raises TypeError unless the other operand handles them.
  if (op != Py_EQ && op != Py_NE) return vb::not_implemented();
  auto right = vb::try_borrow<TimeComponents>(other);
  if (!right) return vb::not_implemented();
  // Equality and inequality each call their own helper, time_components_equal or
  // time_components_not_equal, instead of negating one result.
  return vb::to_py(op == Py_EQ ? time_components_equal(components, right->get())
                               : time_components_not_equal(components, right->get()));
}

}  // namespace
}  // namespace vorantis::binding

using namespace vorantis;
using namespace vorantis::binding;

template <>
vb::ClassDef& vb::class_def<TimeSpan>() {
  // No constructor is registered, so a TimeSpan comes only from the four from_* factories. Each
  // in_* method reads it back in one unit.
  static vb::ClassDef& def = vb::ClassBuilder<TimeSpan>("TimeSpan")
                                 .static_method<&time_span_from_days>("from_days", {{"days"}})
                                 .static_method<&time_span_from_seconds>("from_seconds", {{"seconds"}})
                                 .static_method<&time_span_from_minutes>("from_minutes", {{"minutes"}})
                                 .static_method<&time_span_from_hours>("from_hours", {{"hours"}})
                                 .method<&time_span_in_days>("in_days")
                                 .method<&time_span_in_seconds>("in_seconds")
                                 .method<&time_span_in_minutes>("in_minutes")
                                 .method<&time_span_in_hours>("in_hours")
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<Epoch>() {
  // No constructor is registered. Each factory takes a time_system next to its value, and the
  // three properties have getters only. add, subtract and richcompare attach the operator
  // functions defined above.
  static vb::ClassDef& def =
      vb::ClassBuilder<Epoch>("Epoch")
          .static_method<&epoch_from_days_since_1950>("from_days_since_1950", {{"days_since_1950"}, {"time_system"}})
          .static_method<&epoch_from_iso>("from_iso", {{"iso"}, {"time_system"}})
          .static_method<&epoch_from_dtg>("from_dtg", {{"dtg"}, {"time_system"}})
          .static_method<&epoch_from_time_components>("from_time_components", {{"components"}, {"time_system"}})
          .method<&epoch_to_dtg_20>("to_dtg_20")
          .method<&epoch_to_dtg_19>("to_dtg_19")
          .method<&epoch_to_dtg_17>("to_dtg_17")
          .method<&epoch_to_dtg_15>("to_dtg_15")
          .method<&epoch_to_time_components>("to_time_components")
          .method<&epoch_iso_text>("to_iso")
          .method<&epoch_to_system>("to_system", {{"time_system"}})
          .method<&epoch_fk4_greenwich_angle>("to_fk4_greenwich_angle")
          .method<&epoch_fk5_greenwich_angle>("to_fk5_greenwich_angle")
          .property<&epoch_days_since_1950>("days_since_1950")
          .property<&epoch_time_system>("time_system")
          .property<&epoch_day_of_year>("day_of_year")
          .add<&epoch_add>()
          .subtract<&epoch_subtract>()
          .richcompare<&epoch_compare>()
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<TimeComponents>() {
  using C = TimeComponents;
  // All six fields are writable through set_member. str and to_iso share time_components_to_iso,
  // so str() and to_iso() give the same text, while repr uses its own function.
  static vb::ClassDef& def =
      vb::ClassBuilder<C>("TimeComponents")
          .constructor<&time_components_new>({{"year"}, {"month"}, {"day"}, {"hour"}, {"minute"}, {"second"}})
          .property<&get_member<&C::year>, &set_member<&C::year>>("year")
          .property<&get_member<&C::month>, &set_member<&C::month>>("month")
          .property<&get_member<&C::day>, &set_member<&C::day>>("day")
          .property<&get_member<&C::hour>, &set_member<&C::hour>>("hour")
          .property<&get_member<&C::minute>, &set_member<&C::minute>>("minute")
          .property<&get_member<&C::second>, &set_member<&C::second>>("second")
          .method<&time_components_to_iso>("to_iso")
          .static_method<&time_components_from_iso_argument>("from_iso", {{"iso"}})
          .str<&time_components_to_iso>()
          .repr<&time_components_repr>()
          .richcompare<&time_components_compare>()
          .done();
  return def;
}

namespace vorantis::binding {

void register_time_module(PyObject* parent) {
  vb::ModuleBuilder module("time");
  // Adds TimeSpan, Epoch and TimeComponents before the module is aliased into sys.modules.
  module.add_class<TimeSpan>().add_class<Epoch>().add_class<TimeComponents>();
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.time'] = time");
}

}  // namespace vorantis::binding
