#include "src/elements/ephemeris/ephemeris.hpp"

#include <utility>

#include "saal/EnvConst.h"
#include "saal/ExtEphem.h"
#include "src/elements/frame_conversion.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// EnvGetGeoConst indices of the constants that Earth reports.
constexpr int32_t kEarthRadiusIndex = 6;
constexpr int32_t kKeIndex = 5;
constexpr int32_t kTemeCoordinateSystem = 1;

// States are stored as TEME at their UTC instant, so that what reads back as TEME is TEME. The
// instant is fixed first: the rotation depends on it.
CartesianState as_stored(const CartesianState& state) {
  CartesianState utc = state;
  if (state.epoch.time_system != TimeSystem::UTC) {
    vb::Result<Epoch> converted = epoch_to_system(state.epoch, TimeSystem::UTC);
    if (!converted.ok()) vb::abort(converted.error().message);
    utc.epoch = converted.value();
  }
  return cartesian_state_to_frame(utc, ReferenceFrame::TEME);
}

EphemerisPoint point_of(const CartesianState& state) {
  return {as_array(state.position), as_array(state.velocity)};
}

void add_stored_state(int64_t key, const CartesianState& stored) {
  vb::Result<void> added = ext_eph_add_point(key, stored.epoch.days_since_1950, point_of(stored));
  if (!added.ok()) vb::abort(added.error().message);
}

}  // namespace

Ephemeris::Ephemeris(Ephemeris&& other) noexcept
    : satellite_id(std::move(other.satellite_id)), key(std::exchange(other.key, 0)), norad_id(other.norad_id) {}

Ephemeris& Ephemeris::operator=(Ephemeris&& other) noexcept {
  if (this == &other) return *this;
  if (key != 0) (void)ExtEphRemoveSat(key);
  satellite_id = std::move(other.satellite_id);
  key = std::exchange(other.key, 0);
  norad_id = other.norad_id;
  return *this;
}

Ephemeris::~Ephemeris() {
  if (key != 0) (void)ExtEphRemoveSat(key);
}

void Ephemeris::release() noexcept { ephemeris_drop(*this); }

void ephemeris_drop(Ephemeris& ephemeris) noexcept {
  (void)ExtEphRemoveSat(ephemeris.key);
  ephemeris.key = 0;
  ephemeris.satellite_id = std::string();
}

Ephemeris ephemeris_new(std::string satellite_id, std::optional<int32_t> norad_id, const CartesianState& state) {
  const CartesianState stored = as_stored(state);
  Ephemeris ephemeris;
  ephemeris.satellite_id = std::move(satellite_id);
  ephemeris.norad_id = norad_id.value_or(kEphemerisSatelliteNumber);
  ephemeris.key = ExtEphAddSat(kEphemerisSatelliteNumber, stored.epoch.days_since_1950,
                               EnvGetGeoConst(kEarthRadiusIndex),
                               EnvGetGeoConst(kKeIndex), kTemeCoordinateSystem);
  // A refused add would otherwise surface as "key 0 not found" from the first point.
  if (ephemeris.key == 0) vb::abort(saal_last_error_text());
  add_stored_state(ephemeris.key, stored);  // on an abort the destructor hands the key back
  return ephemeris;
}

void ephemeris_add_state(const Ephemeris& ephemeris, const CartesianState& state) {
  add_stored_state(ephemeris.key, as_stored(state));
}

std::optional<CartesianState> ephemeris_state_at(const Ephemeris& ephemeris, const Epoch& epoch) {
  // Looked up where it was stored: at the instant's UTC count.
  const vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::nullopt;
  vb::Result<EphemerisPoint> point = ext_eph_state_at(ephemeris.key, utc.value());
  if (!point.ok()) return std::nullopt;
  return CartesianState{as_vector(point.value().position), as_vector(point.value().velocity), epoch,
                        ReferenceFrame::TEME};
}

vb::Result<int32_t> ephemeris_number_of_states(const Ephemeris& ephemeris) {
  return ext_eph_point_count(ephemeris.key);
}

}  // namespace vorantis
