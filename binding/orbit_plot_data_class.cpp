// The Python class OrbitPlotData: no constructor; every property read returns a new list.
#include "binding/elements_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/vb/bind.hpp"

using namespace vorantis;
using namespace vorantis::binding;

// No constructor is registered. All twelve properties are getters only, so Python can read the
// sampled series but never replace one.
template <>
vb::ClassDef& vb::class_def<OrbitPlotData>() {
  using P = OrbitPlotData;
  // The builder runs once, inside the static initialiser. Each property maps a field of the same
  // name, one to one, through get_member<>.
  static vb::ClassDef& def = vb::ClassBuilder<P>("OrbitPlotData")
                                 .property<&get_member<&P::satellite_id>>("satellite_id")
                                 .property<&get_member<&P::epochs>>("epochs")
                                 .property<&get_member<&P::latitudes>>("latitudes")
                                 .property<&get_member<&P::longitudes>>("longitudes")
                                 .property<&get_member<&P::altitudes>>("altitudes")
                                 .property<&get_member<&P::semi_major_axes>>("semi_major_axes")
                                 .property<&get_member<&P::eccentricities>>("eccentricities")
                                 .property<&get_member<&P::inclinations>>("inclinations")
                                 .property<&get_member<&P::raans>>("raans")
                                 .property<&get_member<&P::radii>>("radii")
                                 .property<&get_member<&P::apogee_radii>>("apogee_radii")
                                 .property<&get_member<&P::perigee_radii>>("perigee_radii")
                                 .done();
  // The same ClassDef reference is handed out on every call.
  return def;
}
