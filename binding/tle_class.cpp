// The Python class `TLE`: no constructor, `from_lines`, and read-only properties.
#include "binding/tle_class.hpp"

#include <optional>
#include <string>
#include <utility>

#include "binding/elements_classes.hpp"
#include "binding/enums_classes.hpp"
#include "binding/time_classes.hpp"
#include "src/elements/tle_lines.hpp"
#include "src/elements/tle_properties.hpp"

namespace vorantis::binding {
namespace {

// line_3 is listed below with the default "None" and is received as std::optional. The three
// strings are passed on unchanged to tle_from_lines, whose Result carries any parse error.
vb::Result<TLE> tle_from_python_lines(std::string line_1, std::string line_2, std::optional<std::string> line_3) {
  return tle_from_lines(line_1, line_2, line_3);
}

}  // namespace

// Adds the TLE class to a module builder given by the caller, so other modules can include TLE
// without defining the class themselves.
void add_tle_class(vb::ModuleBuilder& module) { module.add_class<TLE>(); }

}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::TLE>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  // The only way to make a TLE from Python is from_lines. Every property is a getter backed by a
  // tle_* function of the TLE, so nothing can be assigned after parsing.
  static vb::ClassDef& def = vb::ClassBuilder<TLE>("TLE")
                                 .static_method<&tle_from_python_lines>(
                                     "from_lines", {{"line_1"}, {"line_2"}, {"line_3", "None"}}, 2)
                                 .property<&tle_lines>("lines")
                                 .property<&tle_inclination>("inclination")
                                 .property<&tle_raan>("raan")
                                 .property<&tle_eccentricity>("eccentricity")
                                 .property<&tle_argument_of_perigee>("argument_of_perigee")
                                 .property<&tle_mean_anomaly>("mean_anomaly")
                                 .property<&tle_name>("name")
                                 .property<&tle_mean_motion_of>("mean_motion")
                                 .property<&tle_type>("type")
                                 .property<&tle_b_star_of>("b_star")
                                 .property<&tle_b_term_of>("b_term")
                                 .property<&tle_agom_of>("agom")
                                 .property<&tle_mean_motion_dot>("mean_motion_dot")
                                 .property<&tle_mean_motion_dot_dot>("mean_motion_dot_dot")
                                 .property<&tle_epoch>("epoch")
                                 .property<&tle_classification>("classification")
                                 .property<&tle_designator>("designator")
                                 .property<&tle_norad_id>("norad_id")
                                 .property<&tle_id>("id")
                                 .property<&tle_cartesian_state>("cartesian_state")
                                 .done();
  // The one static ClassDef is returned to every module that adds TLE.
  return def;
}
