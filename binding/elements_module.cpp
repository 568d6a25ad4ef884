// The `elements` submodule: states, element sets, vectors and the small records.
#include "binding/elements_classes.hpp"
#include "binding/ephemeris_class.hpp"
#include "binding/enums_classes.hpp"
#include "binding/member_access.hpp"
#include "binding/registrars.hpp"
#include "binding/time_classes.hpp"
#include "binding/tle_class.hpp"
#include "binding/vb/module_builder.hpp"
#include "src/elements/frame_conversion.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/vector_geometry.hpp"

namespace vorantis::binding {
namespace {

// ---- CartesianVector ------------------------------------------------------------------------

CartesianVector cartesian_vector_new(double x, double y, double z) { return {x, y, z}; }
// Wraps vector_angle so it can be bound as a method taking self and one other vector.
double cartesian_vector_angle(const CartesianVector& self, const CartesianVector& other) {
  return vector_angle(self, other);
}

// Only vector + vector and vector - vector exist; anything else is left to Python's TypeError.
PyObject* cartesian_vector_add(const CartesianVector& a, PyObject* other) {
  // try_borrow gives nothing when other is not a CartesianVector. Returning NotImplemented then
  // lets Python try the other operand's reflected method, and raise TypeError if none fits.
  auto b = vb::try_borrow<CartesianVector>(other);
  if (!b) return vb::not_implemented();
  const CartesianVector& v = b->get();
  // Adds componentwise, for example (1,2,3) + (4,5,6) gives (5,7,9). The result is a new object,
  // so neither operand changes.
  return vb::new_object(CartesianVector{a.x + v.x, a.y + v.y, a.z + v.z});
}

// Mirrors add: a non-vector right operand yields NotImplemented.
PyObject* cartesian_vector_subtract(const CartesianVector& a, PyObject* other) {
  auto b = vb::try_borrow<CartesianVector>(other);
  if (!b) return vb::not_implemented();
  const CartesianVector& v = b->get();
  // Subtracts componentwise, for example (4,5,6) - (1,2,3) gives (3,3,3), as a new object.
  return vb::new_object(CartesianVector{a.x - v.x, a.y - v.y, a.z - v.z});
}

// ---- SphericalVector, GeodeticPosition, BoreToBodyAngles, RelativeState ---------------------

SphericalVector spherical_vector_new(double range, double right_ascension, double declination) {
  // Arguments go into the aggregate in member order: range, right_ascension, declination.
  return {range, right_ascension, declination};
}
GeodeticPosition geodetic_position_new(double latitude, double longitude, double altitude) {
  return {latitude, longitude, altitude};
}
BoreToBodyAngles bore_to_body_angles_new(double earth_angle, double sun_angle, double moon_angle) {
  return {earth_angle, sun_angle, moon_angle};
}
RelativeState relative_state_new(Epoch epoch, CartesianVector position, CartesianVector velocity,
                                 std::string origin_id, std::string secondary_id) {
  // origin_id and secondary_id end up in origin_satellite_id and secondary_satellite_id, which the
  // properties below expose. The strings are moved, not copied.
  return {epoch, position, velocity, std::move(origin_id), std::move(secondary_id)};
}

// ---- CartesianState -------------------------------------------------------------------------

CartesianState cartesian_state_new(Epoch epoch, CartesianVector position, CartesianVector velocity,
                                   ReferenceFrame frame) {
  // Python passes epoch, position, velocity, frame, but the braces follow CartesianState's member
  // order: position, velocity, epoch, frame. Reordering the members would silently mix the fields
  // up.
  return {position, velocity, epoch, frame};
}

// ---- KeplerianElements, KeplerianState, EquinoctialElements ---------------------------------

KeplerianElements keplerian_elements_new(double semi_major_axis, double eccentricity, double inclination,
                                         double raan, double argument_of_perigee, double mean_anomaly) {
  // The six values fill KeplerianElements in declaration order, matching the keyword order.
  return {semi_major_axis, eccentricity, inclination, raan, argument_of_perigee, mean_anomaly};
}

KeplerianState keplerian_state_new(Epoch epoch, KeplerianElements elements, ReferenceFrame frame,
                                   KeplerianType keplerian_type) {
  // The braces follow member order (elements, epoch, keplerian_type, frame), not the Python
  // keyword order (epoch, elements, frame, keplerian_type).
  return {elements, epoch, keplerian_type, frame};
}

// Reads one field of the nested elements through a pointer to member, so a single template serves
// all six element properties. For example, state_element<&KeplerianElements::eccentricity> returns
// self.elements.eccentricity.
template <double KeplerianElements::*Field>
double state_element(const KeplerianState& self) {
  return self.elements.*Field;
}
// apoapsis and periapsis are computed from the elements on each read; they are not stored.
double state_apoapsis(const KeplerianState& self) { return keplerian_apoapsis(self.elements); }
double state_periapsis(const KeplerianState& self) { return keplerian_periapsis(self.elements); }
// Mean motion also depends on keplerian_type, which the state carries and passes to
// keplerian_mean_motion.
double state_mean_motion(const KeplerianState& self) {
  return keplerian_mean_motion(self.elements, self.keplerian_type);
}

EquinoctialElements equinoctial_elements_new(double a_f, double a_g, double chi, double psi, double mean_longitude,
                                             double mean_motion) {
  // All six values are stored, but only mean_motion gets a Python property.
  return {a_f, a_g, chi, psi, mean_longitude, mean_motion};
}

}  // namespace
}  // namespace vorantis::binding

using namespace vorantis;
using namespace vorantis::binding;

template <>
vb::ClassDef& vb::class_def<CartesianState>() {
  using S = CartesianState;
  // Like every class_def here, this is built once on first call. position, velocity and epoch are
  // read-only. The frame is read through the get_frame method, not a property.
  static vb::ClassDef& def =
      vb::ClassBuilder<S>("CartesianState")
          .constructor<&cartesian_state_new>({{"epoch"}, {"position"}, {"velocity"}, {"frame"}})
          .property<&get_member<&S::position>>("position")
          .property<&get_member<&S::velocity>>("velocity")
          .property<&get_member<&S::epoch>>("epoch")
          .method<&get_member<&S::frame>>("get_frame")
          .method<&cartesian_state_to_keplerian>("to_keplerian")
          .method<&cartesian_state_to_frame>("to_frame", {{"frame"}})
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<CartesianVector>() {
  using V = CartesianVector;
  // magnitude is computed on each read. distance, dot and angle each take a second vector. add and
  // subtract bind Python's + and - to the two operator functions above.
  static vb::ClassDef& def = vb::ClassBuilder<V>("CartesianVector")
                                 .constructor<&cartesian_vector_new>({{"x"}, {"y"}, {"z"}})
                                 .property<&get_member<&V::x>>("x")
                                 .property<&get_member<&V::y>>("y")
                                 .property<&get_member<&V::z>>("z")
                                 .property<&vector_magnitude>("magnitude")
                                 .method<&vector_distance>("distance", {{"other"}})
                                 .method<&vector_dot>("dot", {{"other"}})
                                 .method<&cartesian_vector_angle>("angle", {{"other"}})
                                 .method<&vector_to_spherical>("to_spherical")
                                 .add<&cartesian_vector_add>()
                                 .subtract<&cartesian_vector_subtract>()
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<KeplerianState>() {
  using S = KeplerianState;
  using E = KeplerianElements;
  // The six element properties read through state_element and have no setter. Only epoch and type
  // can be assigned; type's setter writes keplerian_type. frame is read-only.
  static vb::ClassDef& def =
      vb::ClassBuilder<S>("KeplerianState")
          .constructor<&keplerian_state_new>({{"epoch"}, {"elements"}, {"frame"}, {"keplerian_type"}})
          .property<&state_element<&E::semi_major_axis>>("semi_major_axis")
          .property<&state_element<&E::eccentricity>>("eccentricity")
          .property<&state_element<&E::inclination>>("inclination")
          .property<&state_element<&E::raan>>("raan")
          .property<&state_element<&E::argument_of_perigee>>("argument_of_perigee")
          .property<&state_element<&E::mean_anomaly>>("mean_anomaly")
          .property<&state_apoapsis>("apoapsis")
          .property<&state_periapsis>("periapsis")
          .property<&get_member<&S::epoch>, &set_member<&S::epoch>>("epoch")
          .property<&state_mean_motion>("mean_motion")
          .property<&get_member<&S::frame>>("frame")
          .property<&get_member<&S::keplerian_type>, &set_member<&S::keplerian_type>>("type", "keplerian_type")
          .method<&keplerian_state_to_cartesian>("to_cartesian")
          .method<&keplerian_state_to_frame>("to_frame", {{"frame"}})
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<KeplerianElements>() {
  using E = KeplerianElements;
  // All six fields can be read and assigned. apoapsis and periapsis are derived from the current
  // fields, so they reflect any assignment. get_mean_motion needs an element_type because these
  // bare elements carry none.
  static vb::ClassDef& def =
      vb::ClassBuilder<E>("KeplerianElements")
          .constructor<&keplerian_elements_new>({{"semi_major_axis"}, {"eccentricity"}, {"inclination"}, {"raan"},
                                                 {"argument_of_perigee"}, {"mean_anomaly"}})
          .property<&get_member<&E::semi_major_axis>, &set_member<&E::semi_major_axis>>("semi_major_axis")
          .property<&get_member<&E::eccentricity>, &set_member<&E::eccentricity>>("eccentricity")
          .property<&get_member<&E::inclination>, &set_member<&E::inclination>>("inclination")
          .property<&get_member<&E::raan>, &set_member<&E::raan>>("raan")
          .property<&get_member<&E::argument_of_perigee>, &set_member<&E::argument_of_perigee>>(
              "argument_of_perigee")
          .property<&get_member<&E::mean_anomaly>, &set_member<&E::mean_anomaly>>("mean_anomaly")
          .property<&keplerian_apoapsis>("apoapsis")
          .property<&keplerian_periapsis>("periapsis")
          .method<&keplerian_mean_motion>("get_mean_motion", {{"element_type"}})
          .method<&keplerian_to_equinoctial>("to_equinoctial")
          .method<&keplerian_osculating_to_mean>("to_mean")
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<SphericalVector>() {
  using V = SphericalVector;
  // All three fields can be assigned. to_cartesian is spherical_to_vector, bound as a method.
  static vb::ClassDef& def =
      vb::ClassBuilder<V>("SphericalVector")
          .constructor<&spherical_vector_new>({{"range"}, {"right_ascension"}, {"declination"}})
          .property<&get_member<&V::range>, &set_member<&V::range>>("range")
          .property<&get_member<&V::right_ascension>, &set_member<&V::right_ascension>>("right_ascension")
          .property<&get_member<&V::declination>, &set_member<&V::declination>>("declination")
          .method<&spherical_to_vector>("to_cartesian")
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<EquinoctialElements>() {
  using E = EquinoctialElements;
  // Only mean_motion is exposed as a property; to_keplerian converts back.
  static vb::ClassDef& def =
      vb::ClassBuilder<E>("EquinoctialElements")
          .constructor<&equinoctial_elements_new>(
              {{"a_f"}, {"a_g"}, {"chi"}, {"psi"}, {"mean_longitude"}, {"mean_motion"}})
          .property<&get_member<&E::mean_motion>>("mean_motion")
          .method<&equinoctial_to_keplerian>("to_keplerian")
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<GeodeticPosition>() {
  using G = GeodeticPosition;
  // All three fields are read-only once constructed.
  static vb::ClassDef& def = vb::ClassBuilder<G>("GeodeticPosition")
                                 .constructor<&geodetic_position_new>({{"latitude"}, {"longitude"}, {"altitude"}})
                                 .property<&get_member<&G::latitude>>("latitude")
                                 .property<&get_member<&G::longitude>>("longitude")
                                 .property<&get_member<&G::altitude>>("altitude")
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<OrbitPlotState>() {
  using P = OrbitPlotState;
  // No constructor is registered, so OrbitPlotState values come only from other calls. Every field
  // is read-only.
  static vb::ClassDef& def = vb::ClassBuilder<P>("OrbitPlotState")
                                 .property<&get_member<&P::epoch>>("epoch")
                                 .property<&get_member<&P::latitude>>("latitude")
                                 .property<&get_member<&P::longitude>>("longitude")
                                 .property<&get_member<&P::altitude>>("altitude")
                                 .property<&get_member<&P::semi_major_axis>>("semi_major_axis")
                                 .property<&get_member<&P::eccentricity>>("eccentricity")
                                 .property<&get_member<&P::inclination>>("inclination")
                                 .property<&get_member<&P::raan>>("raan")
                                 .property<&get_member<&P::radius>>("radius")
                                 .property<&get_member<&P::apogee_radius>>("apogee_radius")
                                 .property<&get_member<&P::perigee_radius>>("perigee_radius")
                                 .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<RelativeState>() {
  using R = RelativeState;
  // All five fields are read-only. The ids are read under their stored names, origin_satellite_id
  // and secondary_satellite_id.
  static vb::ClassDef& def =
      vb::ClassBuilder<R>("RelativeState")
          .constructor<&relative_state_new>(
              {{"epoch"}, {"position"}, {"velocity"}, {"origin_id"}, {"secondary_id"}})
          .property<&get_member<&R::position>>("position")
          .property<&get_member<&R::velocity>>("velocity")
          .property<&get_member<&R::epoch>>("epoch")
          .property<&get_member<&R::origin_satellite_id>>("origin_satellite_id")
          .property<&get_member<&R::secondary_satellite_id>>("secondary_satellite_id")
          .done();
  return def;
}

template <>
vb::ClassDef& vb::class_def<BoreToBodyAngles>() {
  using B = BoreToBodyAngles;
  // The three angles are read-only after construction.
  static vb::ClassDef& def =
      vb::ClassBuilder<B>("BoreToBodyAngles")
          .constructor<&bore_to_body_angles_new>({{"earth_angle"}, {"sun_angle"}, {"moon_angle"}})
          .property<&get_member<&B::earth_angle>>("earth_angle")
          .property<&get_member<&B::sun_angle>>("sun_angle")
          .property<&get_member<&B::moon_angle>>("moon_angle")
          .done();
  return def;
}

namespace vorantis::binding {

// The TLE class is added through add_tle_class; every other class here goes through add_class.
void register_elements_module(PyObject* parent) {
  vb::ModuleBuilder module("elements");
  add_tle_class(module);
  module.add_class<CartesianState>()
      .add_class<CartesianVector>()
      .add_class<KeplerianState>()
      .add_class<KeplerianElements>()
      .add_class<Ephemeris>()
      .add_class<SphericalVector>()
      .add_class<TopocentricElements>()
      .add_class<EquinoctialElements>()
      .add_class<GeodeticPosition>()
      .add_class<HorizonElements>()
      .add_class<HorizonState>()
      .add_class<OrbitPlotState>()
      .add_class<OrbitPlotData>()
      .add_class<RelativeState>()
      .add_class<BoreToBodyAngles>();
  // Registered in sys.modules as vorantis._vorantis.elements, so it can be imported by that path.
  module.alias_and_attach(parent, "import sys; sys.modules['vorantis._vorantis.elements'] = elements");
}

}  // namespace vorantis::binding
