/*
 * Keeps a satellite's description (id, name, NORAD number, optional Keplerian state, force
 * properties) beside an optional propagator built from a TLE of that description, and answers
 * state, relative-state, angle, geodetic and apsis queries through it. Changing the state or force
 * properties builds a fresh element set and propagator first and commits the new fields only once
 * both exist, so the stored state keeps following the set that propagates. Stepping re-epochs the
 * propagator in place and reloads the state from its new TLE. Copies get their own propagator
 * through clone, and release frees the held one.
 */
#include "src/bodies/satellite.hpp"

#include <utility>

#include "saal/AstroFunc.h"
#include "saal/SatState.h"
#include "src/elements/frame_conversion.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/uuid_v4.hpp"
#include "src/elements/vector_geometry.hpp"
#include "src/saal/astro_func_interface/jpl_ephemeris.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// Returned when a caller sets an osculating state, which no propagator here can be built from.
constexpr const char* kOsculatingRefused = "Osculating elements not implemented";

// A new element set from the satellite's own description; libsaal refusing it is an abort.
// The satellite takes the state and force properties only together with a propagator built from
// them: an element set libsaal refuses leaves it as it was.
vb::Result<void> rebuild_propagator(Satellite& satellite, const KeplerianState& state, const ForceProperties& force) {
  // Any failure in building the TLE or the propagator returns before the satellite is touched.
  auto tle = tle_new(satellite.id, satellite.norad_id, satellite.name, Classification::Unclassified, "", state, force);
  if (!tle.ok()) return std::move(tle).error();
  vb::Result<InertialPropagator> replacement = InertialPropagator::try_from_tle(std::move(tle).value());
  if (!replacement.ok()) return std::move(replacement).error();
  // Assigned only after libsaal has accepted both, so a refused set leaves state, force and
  // propagator all as they were.
  satellite.keplerian_state = state;
  satellite.force_properties = force;
  // Stored before the old one is released: a refused SGP4 removal aborts, and the satellite must
  // then propagate with the new set rather than with an empty propagator.
  std::optional<InertialPropagator> previous = std::move(satellite.propagator);
  satellite.propagator = std::move(replacement).value();
  if (previous) previous->release();
  return {};
}

// Position then velocity, the six-value layout passed to SatStateEphCom_OS.
std::array<double, 6> six(const CartesianState& state) {
  return {state.position.x, state.position.y, state.position.z,
          state.velocity.x, state.velocity.y, state.velocity.z};
}

}  // namespace

// Every field is copied one by one, and the propagator is cloned so the copy never shares it with
// the original.
Satellite Satellite::clone() const {
  Satellite copy;
  copy.id = id;
  copy.name = name;
  copy.keplerian_state = keplerian_state;
  copy.force_properties = force_properties;
  copy.norad_id = norad_id;
  if (propagator) copy.propagator = propagator->clone();
  return copy;
}

// The propagator is moved out and the optional reset before release runs, so the satellite no
// longer refers to it while it is being freed.
void Satellite::release() {
  if (!propagator) return;
  InertialPropagator owned = std::move(*propagator);
  propagator.reset();
  owned.release();
}

// Only a fresh UUID is set: no state and no propagator, so state queries give nullopt and stepping
// gives kNoPropagator.
Satellite satellite_new() {
  Satellite satellite;
  satellite.id = new_uuid_v4();
  return satellite;
}

// The fields are read from the TLE before it is moved into the propagator.
vb::Result<Satellite> satellite_try_from_tle(TLE tle) {
  Satellite satellite;
  satellite.id = tle.id;
  satellite.name = tle.name;
  satellite.norad_id = tle.norad_id;
  satellite.keplerian_state = tle.keplerian_state;
  satellite.force_properties = tle.force_properties;
  vb::Result<InertialPropagator> propagator = InertialPropagator::try_from_tle(std::move(tle));
  if (!propagator.ok()) return std::move(propagator).error();
  satellite.propagator = std::move(propagator).value();
  return satellite;
}

// Aborts with the error message where satellite_try_from_tle would return it.
Satellite satellite_from_tle(TLE tle) {
  vb::Result<Satellite> satellite = satellite_try_from_tle(std::move(tle));
  if (!satellite.ok()) vb::abort(satellite.error().message);
  return std::move(satellite).value();
}

vb::Result<void> satellite_set_keplerian_state(Satellite& satellite, const KeplerianState& state) {
  // The state is stored but the propagator is not rebuilt, and the call reports the refusal.
  if (state.keplerian_type == KeplerianType::Osculating) {
    satellite.keplerian_state = state;  // kept, though nothing can propagate it
    return vb::value_error(kOsculatingRefused);
  }
  return rebuild_propagator(satellite, state, satellite.force_properties);
}

vb::Result<void> satellite_set_force_properties(Satellite& satellite, const ForceProperties& force_properties) {
  // With no state, or an osculating one, there is no set to rebuild, so only the force properties
  // are stored; a later rebuild picks them up.
  if (!satellite.keplerian_state || satellite.keplerian_state->keplerian_type == KeplerianType::Osculating) {
    satellite.force_properties = force_properties;
    return {};
  }
  return rebuild_propagator(satellite, *satellite.keplerian_state, force_properties);
}

vb::Result<void> satellite_step_to_epoch(Satellite& satellite, const Epoch& epoch) {
  if (!satellite.propagator) return vb::value_error(kNoPropagator);
  InertialPropagator& propagator = *satellite.propagator;
  // Recorded so the catch below can tell whether reepoch got as far as installing a new set; 0
  // when the propagator holds no TLE.
  const int64_t previous_key = propagator.tle() ? propagator.tle()->key : 0;
  auto refresh = [&] { satellite.keplerian_state = propagator.tle()->keplerian_state; };
  vb::Result<void> moved;
  try {
    moved = propagator.reepoch(epoch);
  } catch (...) {
    // A refused removal of the old set aborts after the new set is in place: the stored state
    // still follows the set that now propagates.
    if (propagator.tle() && propagator.tle()->key != previous_key) refresh();
    throw;
  }
  // On a plain failure the stored state is left as it was; only a successful step reloads it from
  // the new TLE.
  if (!moved.ok()) return moved;
  refresh();
  return {};
}

vb::Result<Satellite> satellite_reepoched_copy(const Satellite& satellite, const Epoch& epoch) {
  Satellite copy = satellite.clone();
  if (!satellite.propagator) return vb::value_error(kNoPropagator);
  auto moved = satellite.propagator->propagate_to_tle(epoch);
  if (!moved.ok()) return std::move(moved).error();
  // Frees the cloned propagator before the re-epoched one takes its place.
  copy.release();
  copy.propagator = std::move(moved).value();
  copy.keplerian_state = copy.propagator->tle()->keplerian_state;
  return copy;
}

std::optional<CartesianState> satellite_state_at(const Satellite& satellite, const Epoch& epoch) {
  if (!satellite.propagator) return std::nullopt;
  return satellite.propagator->state_at(epoch);
}

std::optional<RelativeState> satellite_relative_state(const Satellite& self, const Satellite& origin,
                                                      const Epoch& epoch) {
  auto secondary = satellite_state_at(self, epoch);
  if (!secondary) return std::nullopt;
  auto primary = satellite_state_at(origin, epoch);
  if (!primary) return std::nullopt;
  // The relative position is read from elements 2 to 4 and the velocity from 6 to 8; origin gives
  // the primary state and self the secondary.
  double out[100] = {};
  const auto first = six(*primary), second = six(*secondary);
  (void)SatStateEphCom_OS(first.data(), second.data(), epoch.days_since_1950, 1, out);
  return RelativeState{epoch, {out[2], out[3], out[4]}, {out[6], out[7], out[8]}, origin.id, self.id};
}

vb::Result<std::optional<BoreToBodyAngles>> satellite_body_angles(const Satellite& self, const Satellite& other,
                                                                   const Epoch& epoch) {
  auto own = satellite_state_at(self, epoch);
  if (!own) return std::optional<BoreToBodyAngles>();
  auto target = satellite_state_at(other, epoch);
  if (!target) return std::optional<BoreToBodyAngles>();
  // Both states were had at this instant, so it has a UTC count.
  const double utc = vb::unwrap(epoch_utc_days(epoch));
  // Without usable Sun and Moon positions the angles would be measured to the Earth's centre.
  vb::Result<SunAndMoon> bodies = jpl_sun_and_moon(utc);
  if (!bodies.ok()) return vb::value_error(std::move(bodies).error().message);
  const std::array<double, 3>& sun = bodies.value().sun;
  const std::array<double, 3>& moon = bodies.value().moon;
  // Each direction runs from this satellite's position: to the target (the sight line), to the
  // Earth's centre (the negated position), to the Sun and to the Moon. Each angle is taken against
  // the sight line and turned into degrees; a target straight below, on the line to the Earth's
  // centre, gives an Earth angle of 0.
  const auto p = as_array(own->position);
  const auto t = as_array(target->position);
  const std::array<double, 3> sight{t[0] - p[0], t[1] - p[1], t[2] - p[2]};
  const std::array<double, 3> earth{-p[0], -p[1], -p[2]};
  const std::array<double, 3> to_sun{sun[0] - p[0], sun[1] - p[1], sun[2] - p[2]};
  const std::array<double, 3> to_moon{moon[0] - p[0], moon[1] - p[1], moon[2] - p[2]};
  return std::optional<BoreToBodyAngles>(BoreToBodyAngles{vector_angle(sight, earth) * kDegreesPerRadian,
                                                          vector_angle(sight, to_sun) * kDegreesPerRadian,
                                                          vector_angle(sight, to_moon) * kDegreesPerRadian});
}

vb::Result<std::optional<TLE>> satellite_to_tle(const Satellite& satellite) {
  if (!satellite.keplerian_state) return std::optional<TLE>();
  auto tle = tle_new(satellite.id, satellite.norad_id, satellite.name, Classification::Unclassified, "",
                     *satellite.keplerian_state, satellite.force_properties);
  if (!tle.ok()) return std::move(tle).error();
  return std::optional<TLE>(std::move(tle).value());
}

// The position is at the state's own epoch, not at any query time: the elements go to Cartesian,
// then TEME, then XYZToLLHTime with that epoch's UTC day count. No state, or an epoch without a
// UTC count, gives nullopt.
std::optional<GeodeticPosition> satellite_geodetic_position(const Satellite& satellite) {
  if (!satellite.keplerian_state) return std::nullopt;
  const vb::Result<double> utc = epoch_utc_days(satellite.keplerian_state->epoch);
  if (!utc.ok()) return std::nullopt;
  const CartesianState teme =
      cartesian_state_to_frame(keplerian_state_to_cartesian(*satellite.keplerian_state), ReferenceFrame::TEME);
  const std::array<double, 3> position = as_array(teme.position);
  std::array<double, 3> llh{};
  XYZToLLHTime(utc.value(), position.data(), llh.data());
  return GeodeticPosition{llh[0], llh[1], llh[2]};
}

// Read from the stored elements alone, so it needs a Keplerian state but no propagator.
std::optional<double> satellite_periapsis(const Satellite& satellite) {
  if (!satellite.keplerian_state) return std::nullopt;
  return keplerian_periapsis(satellite.keplerian_state->elements);
}

std::optional<double> satellite_apoapsis(const Satellite& satellite) {
  if (!satellite.keplerian_state) return std::nullopt;
  return keplerian_apoapsis(satellite.keplerian_state->elements);
}

}  // namespace vorantis
