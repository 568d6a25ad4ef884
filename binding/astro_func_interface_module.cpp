// The `astro_func_interface` submodule: libsaal's coordinate functions on raw numbers, then the
// index constants of the topocentric result and the two equinox codes.
#include "binding/registrars.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"
#include "src/saal/astro_func_interface/jpl_ephemeris.hpp"

namespace vorantis::binding {

// Builds a new module named astro_func_interface, fills it with functions and then constants, and
// hands it to parent; the sys.modules line makes it importable under its full dotted path.
void register_astro_func_interface_module(PyObject* parent) {
  vb::ModuleBuilder module("astro_func_interface");
  // Each function is bound by address, with its Python keyword names listed in parameter order;
  // for example, teme_to_topo(theta, lat, sen_pos, sat_pos, sat_vel).
  module.function<&teme_to_topo>("teme_to_topo", {{"theta"}, {"lat"}, {"sen_pos"}, {"sat_pos"}, {"sat_vel"}})
      .function<&ra_dec_to_az_el_time>("ra_dec_to_az_el_time", {{"ds50_utc"}, {"lat"}, {"long"}, {"ra"}, {"dec"}})
      .function<&ra_dec_to_az_el>("ra_dec_to_az_el", {{"theta"}, {"lat"}, {"long"}, {"ra"}, {"dec"}})
      .function<&theta_teme_to_lla>("theta_teme_to_lla", {{"theta"}, {"teme_pos"}})
      .function<&time_teme_to_lla>("time_teme_to_lla", {{"ds50utc"}, {"teme_pos"}})
      .function<&mean_motion_to_sma>("mean_motion_to_sma", {{"mean_motion"}})
      .function<&topo_date_to_equinox>("topo_date_to_equinox", {{"yr_of_equinox"}, {"ds50utc"}, {"ra"}, {"dec"}})
      .function<&topo_equinox_to_date>("topo_equinox_to_date", {{"yr_of_equinox"}, {"ds50utc"}, {"ra"}, {"dec"}})
      .function<&get_jpl_sun_and_moon_position>("get_jpl_sun_and_moon_position", {{"ds50utc"}});
  // XA_TOPO_* name positions in the topocentric result, and XA_TOPO_SIZE is that result's length.
  // YROFEQNX_2000 and YROFEQNX_CURR are the two equinox codes used for the yr_of_equinox arguments
  // above.
  module.constant("XA_TOPO_RA", vb::to_py(kTopoRa))
      .constant("XA_TOPO_DEC", vb::to_py(kTopoDec))
      .constant("XA_TOPO_AZ", vb::to_py(kTopoAz))
      .constant("XA_TOPO_EL", vb::to_py(kTopoEl))
      .constant("XA_TOPO_RANGE", vb::to_py(kTopoRange))
      .constant("XA_TOPO_RADOT", vb::to_py(kTopoRaDot))
      .constant("XA_TOPO_DECDOT", vb::to_py(kTopoDecDot))
      .constant("XA_TOPO_AZDOT", vb::to_py(kTopoAzDot))
      .constant("XA_TOPO_ELDOT", vb::to_py(kTopoElDot))
      .constant("XA_TOPO_RANGEDOT", vb::to_py(kTopoRangeDot))
      .constant("XA_TOPO_SIZE", vb::to_py(kTopoSize))
      .constant("YROFEQNX_2000", vb::to_py(kEquinoxOfJ2000))
      .constant("YROFEQNX_CURR", vb::to_py(kEquinoxOfDate));
  // The Python snippet refers to the module by the builder's name, astro_func_interface, so that
  // name and the one in the string must stay the same.
  module.alias_and_attach(parent,
                          "import sys; sys.modules['vorantis._vorantis.saal.astro_func_interface'] = astro_func_interface");
}

}  // namespace vorantis::binding
