// The Python class HorizonAccessReport; the access reports of satellites and constellations make
// its objects.
#include "binding/events_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// The record keeps the threshold as a bare number, and this getter wraps it in a TimeSpan, the
// same type get_horizon_accesses takes for min_duration.
TimeSpan duration_threshold(const HorizonAccessReport& self) { return TimeSpan{self.duration_threshold}; }

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::HorizonAccessReport>() {
  using namespace vorantis::binding;
  using R = vorantis::HorizonAccessReport;
  // Every property is read-only. accesses returns a copy of the list through get_member, so edits
  // to the returned list do not reach the report.
  static vb::ClassDef& def = vb::ClassBuilder<R>("HorizonAccessReport")
                                 .property<&get_member<&R::start>>("start")
                                 .property<&get_member<&R::end>>("end")
                                 .property<&get_member<&R::elevation_threshold>>("elevation_threshold")
                                 .property<&duration_threshold>("duration_threshold")
                                 .property<&get_member<&R::accesses>>("accesses")
                                 .done();
  return def;
}
