// One spacecraft: an id, an optional name, a NORAD number, the user's description of its orbit
// (an optional Keplerian state and force properties) and the propagator built from them or from a
// TLE, which owns the satellite's element set in libsaal.
#pragma once

#include <optional>
#include <string>

#include "src/foundation/outcome.hpp"
#include "src/elements/bore_to_body_angles.hpp"
#include "src/elements/geodetic_position.hpp"
#include "src/elements/relative_state.hpp"
#include "src/elements/force_properties.hpp"
#include "src/propagation/inertial_propagator.hpp"

namespace vorantis {

inline constexpr int32_t kNoNoradId = 99999;
inline constexpr const char* kNoPropagator = "Inertial propagator is not set";
inline constexpr ForceProperties kDefaultForceProperties{0.03, 1.0, 0.01, 1.0, 1.0, 0.0, 0.0};

struct Satellite {
  std::string id;
  std::optional<std::string> name;
  std::optional<InertialPropagator> propagator;
  std::optional<KeplerianState> keplerian_state;
  ForceProperties force_properties = kDefaultForceProperties;
  int32_t norad_id = kNoNoradId;

  // A copy whose propagator is registered anew.
  Satellite clone() const;
  // Releases the propagator's keys (an SGP4 removal failure aborts after the TLE key is back).
  void release();
};

// A new satellite with a fresh id and the default values.
Satellite satellite_new();
// Takes over the set: id, name, NORAD number, Keplerian state and force properties come from it.
// A set SGP4 refuses (an osculating one) is a ValueError with libsaal's text, the set released.
vb::Result<Satellite> satellite_try_from_tle(TLE tle);
// The same for sets the system built itself, where a refusal is an internal abort.
Satellite satellite_from_tle(TLE tle);

// An osculating state is stored and then refused. Any other state, and new force properties while
// a state is held, rebuild the set; an element set libsaal or SGP4 refuses is a ValueError with
// its text, and the satellite keeps the state, force properties and propagator it had.
vb::Result<void> satellite_set_keplerian_state(Satellite& satellite, const KeplerianState& state);
vb::Result<void> satellite_set_force_properties(Satellite& satellite, const ForceProperties& force_properties);
// Moves the set to the epoch's instant; the new Keplerian state is labelled UTC, as a set's epoch is.
vb::Result<void> satellite_step_to_epoch(Satellite& satellite, const Epoch& epoch);
vb::Result<Satellite> satellite_reepoched_copy(const Satellite& satellite, const Epoch& epoch);

// Every state below is the one at the epoch's instant, labelled with the epoch as given.
std::optional<CartesianState> satellite_state_at(const Satellite& satellite, const Epoch& epoch);
std::optional<RelativeState> satellite_relative_state(const Satellite& self, const Satellite& origin,
                                                      const Epoch& epoch);
vb::Result<std::optional<BoreToBodyAngles>> satellite_body_angles(const Satellite& self, const Satellite& other,
                                                                   const Epoch& epoch);
vb::Result<std::optional<TLE>> satellite_to_tle(const Satellite& satellite);
std::optional<GeodeticPosition> satellite_geodetic_position(const Satellite& satellite);
std::optional<double> satellite_periapsis(const Satellite& satellite);
std::optional<double> satellite_apoapsis(const Satellite& satellite);

}  // namespace vorantis
