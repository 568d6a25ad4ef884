// The Python class CloseApproachReport. Only its list of approaches can be replaced.
#include "binding/close_approach_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// Forwards start, end and distance_threshold, in that order, to close_approach_report_new, which
// builds the report.
CloseApproachReport report_constructor(Epoch start, Epoch end, double distance_threshold) {
  return close_approach_report_new(start, end, distance_threshold);
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::CloseApproachReport>() {
  using namespace vorantis::binding;
  using R = vorantis::CloseApproachReport;
  // start, end and distance_threshold have only getters. close_approaches is the one member with a
  // setter: assigning a list to it replaces the stored list through set_member.
  static vb::ClassDef& def =
      vb::ClassBuilder<R>("CloseApproachReport")
          .constructor<&report_constructor>({{"start"}, {"end"}, {"distance_threshold"}})
          .property<&get_member<&R::start>>("start")
          .property<&get_member<&R::end>>("end")
          .property<&get_member<&R::distance_threshold>>("distance_threshold")
          .property<&get_member<&R::close_approaches>, &set_member<&R::close_approaches>>("close_approaches")
          .done();
  return def;
}
