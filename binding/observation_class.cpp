// The Python class Observation. Its line of sight as a whole, the observer's position and the
// observed direction are not reachable from Python; the direction follows the two angles.
#include "binding/bodies_classes.hpp"
#include "binding/elements_classes.hpp"
#include "binding/estimation_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/time_classes.hpp"
#include "binding/vb/bind.hpp"

namespace vorantis::binding {
namespace {

// Every angle and range getter reads through this one reference to the stored observed TEME
// topocentric elements, so each returns a copy of a single field of that value.
const TopocentricElements& seen(const Observation& self) { return self.observed_teme_topocentric; }

// range, range_rate and the two angle rates are optional and may be absent, while right_ascension
// and declination are plain doubles that are always present.
std::optional<double> get_range(const Observation& self) { return seen(self).range; }
std::optional<double> get_range_rate(const Observation& self) { return seen(self).range_rate; }
double get_right_ascension(const Observation& self) { return seen(self).right_ascension; }
double get_declination(const Observation& self) { return seen(self).declination; }
std::optional<double> get_right_ascension_rate(const Observation& self) { return seen(self).right_ascension_rate; }
std::optional<double> get_declination_rate(const Observation& self) { return seen(self).declination_rate; }

// Computes this observation's residual against the given satellite; an empty optional comes back
// when compute_observation_residual produces none.
std::optional<ObservationResidual> get_residual(const Observation& self, const Satellite& satellite) {
  return compute_observation_residual(self, satellite);
}

}  // namespace
}  // namespace vorantis::binding

template <>
vb::ClassDef& vb::class_def<vorantis::Observation>() {
  using namespace vorantis;
  using namespace vorantis::binding;
  using O = Observation;
  // The constructor takes the full topocentric elements and the observer position, which then have
  // no property of their own. range, range_rate, right_ascension, declination and
  // observed_satellite_id write through observation_set_* functions. id uses a plain field setter,
  // and sensor, epoch and the two angle rates are read-only.
  static vb::ClassDef& def =
      vb::ClassBuilder<O>("Observation")
          .constructor<&observation_new>(
              {{"sensor"}, {"epoch"}, {"observed_teme_topocentric"}, {"observer_teme_position"}})
          .method<&get_residual>("get_residual", {{"satellite"}})
          .property<&get_member<&O::sensor>>("sensor")
          .property<&get_member<&O::epoch>>("epoch")
          .property<&get_member<&O::id>, &set_member<&O::id>>("id")
          .property<&get_range, &observation_set_range>("range")
          .property<&get_range_rate, &observation_set_range_rate>("range_rate")
          .property<&get_right_ascension, &observation_set_right_ascension>("right_ascension")
          .property<&get_declination, &observation_set_declination>("declination")
          .property<&get_right_ascension_rate>("right_ascension_rate")
          .property<&get_declination_rate>("declination_rate")
          .property<&get_member<&O::observed_satellite_id>, &observation_set_observed_satellite_id>(
              "observed_satellite_id")
          .done();
  return def;
}
