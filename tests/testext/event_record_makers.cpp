// Makers of the extension's event records for tests of their classes, which have no constructor
// and whose producers (the access and field-of-view searches) are elsewhere. A maker is handed the
// extension's class and writes a record of the same layout into a new object of it.
#include "tests/testext/event_record_makers.hpp"

#include <string>
#include <utility>

#include "src/events/field_of_view_candidate.hpp"
#include "src/events/horizon_access_report.hpp"

namespace toy {
namespace {

using namespace vorantis;

// The extension names its classes "builtins.<Name>".
template <class T>
PyTypeObject* record_type(PyObject* cls, const char* name) {
  if (!PyType_Check(cls)) vb::raise(vb::type_error("a class is needed"));
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  const std::string expected = std::string("builtins.") + name;
  if (type->tp_name != expected || type->tp_basicsize != Py_ssize_t{sizeof(vb::Instance<T>)})
    vb::raise(vb::type_error("not the extension's " + expected));
  return type;
}

// A pass that rises at `start` with every optional value and sets at `end` (in TAI) without them.
HorizonAccess access_record(std::string satellite_id, std::string observatory_id, double start, double end) {
  HorizonState rise{Epoch{start, TimeSystem::UTC}, HorizonElements{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}};
  HorizonState set{Epoch{end, TimeSystem::TAI}, HorizonElements{7.0, 8.0}};
  return {rise, set, std::move(satellite_id), std::move(observatory_id)};
}

PyObject* make_horizon_access(PyObject* cls, std::string satellite_id, std::string observatory_id, double start,
                              double end) {
  return vb::new_object_of_type(record_type<HorizonAccess>(cls, "HorizonAccess"),
                                access_record(std::move(satellite_id), std::move(observatory_id), start, end));
}

// `count` passes of satellites "sat-0", "sat-1", ... one day apart, seen from "site".
PyObject* make_horizon_access_report(PyObject* cls, int32_t count, double start, double end, double min_el,
                                     double min_duration) {
  HorizonAccessReport report{{}, Epoch{start, TimeSystem::UTC}, Epoch{end, TimeSystem::TT}, min_el, min_duration};
  for (int32_t i = 0; i < count; ++i)
    report.accesses.push_back(access_record("sat-" + std::to_string(i), "site", start + i, start + i + 0.01));
  return vb::new_object_of_type(record_type<HorizonAccessReport>(cls, "HorizonAccessReport"), std::move(report));
}

}  // namespace

void add_event_record_makers(vb::ModuleBuilder& module) {
  module
      .function<&make_horizon_access>("make_horizon_access",
                                      {{"cls"}, {"satellite_id"}, {"observatory_id"}, {"start"}, {"end"}})
      .function<&make_horizon_access_report>("make_horizon_access_report",
                                             {{"cls"}, {"count"}, {"start"}, {"end"}, {"min_el"}, {"min_duration"}});
}

}  // namespace toy
