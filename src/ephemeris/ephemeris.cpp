#include "src/ephemeris/ephemeris.hpp"

#include <cmath>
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

// A state a caller hands in: libsaal refuses non-finite values, and its text would name a key and
// a day count the caller never saw.
vb::Result<void> refuse_non_finite(const CartesianState& state) {
  const auto finite = [](const CartesianVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  const char* bad = !std::isfinite(state.epoch.days_since_1950) ? "epoch"
                    : !finite(state.position)                   ? "position"
                    : !finite(state.velocity)                   ? "velocity"
                                                                : nullptr;
  if (bad == nullptr) return {};
  return vb::value_error(std::string("An ephemeris state needs a finite epoch, position and velocity; its ") + bad +
                         " is not finite");
}

// States are stored as TEME at their UTC instant, so that what reads back as TEME is TEME. The
// instant is fixed first: the rotation depends on it.
vb::Result<CartesianState> as_stored(const CartesianState& state) {
  if (vb::Result<void> finite = refuse_non_finite(state); !finite.ok()) return std::move(finite).error();
  CartesianState utc = state;
  if (state.epoch.time_system != TimeSystem::UTC) {
    vb::Result<Epoch> converted = epoch_to_system(state.epoch, TimeSystem::UTC);
    if (!converted.ok()) return vb::value_error(std::move(converted).error().message);
    utc.epoch = converted.value();
  }
  return cartesian_state_to_frame(utc, ReferenceFrame::TEME);
}

EphemerisPoint point_of(const CartesianState& state) {
  return {as_array(state.position), as_array(state.velocity)};
}

// libsaal refuses a second state at an epoch already held and a state whose rotation to TEME could
// not be made (NaN components): both are about the caller's states.
vb::Result<void> add_stored_state(int64_t key, const CartesianState& stored) {
  vb::Result<void> added = ext_eph_add_point(key, stored.epoch.days_since_1950, point_of(stored));
  if (!added.ok()) return vb::value_error(std::move(added).error().message);
  return {};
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

vb::Result<Ephemeris> ephemeris_try_new(std::string satellite_id, std::optional<int32_t> norad_id,
                                        const CartesianState& state) {
  vb::Result<CartesianState> stored = as_stored(state);
  if (!stored.ok()) return std::move(stored).error();
  Ephemeris ephemeris;
  ephemeris.satellite_id = std::move(satellite_id);
  ephemeris.norad_id = norad_id.value_or(kEphemerisSatelliteNumber);
  ephemeris.key = ExtEphAddSat(kEphemerisSatelliteNumber, stored.value().epoch.days_since_1950,
                               EnvGetGeoConst(kEarthRadiusIndex),
                               EnvGetGeoConst(kKeIndex), kTemeCoordinateSystem);
  // A refused add would otherwise surface as "key 0 not found" from the first point.
  if (ephemeris.key == 0) return vb::value_error(saal_last_error_text());
  vb::Result<void> added = add_stored_state(ephemeris.key, stored.value());
  if (!added.ok()) return std::move(added).error();  // the destructor hands the key back
  return ephemeris;
}

Ephemeris ephemeris_new(std::string satellite_id, std::optional<int32_t> norad_id, const CartesianState& state) {
  vb::Result<Ephemeris> made = ephemeris_try_new(std::move(satellite_id), norad_id, state);
  if (!made.ok()) vb::abort(made.error().message);
  return std::move(made).value();
}

vb::Result<void> ephemeris_try_add_state(const Ephemeris& ephemeris, const CartesianState& state) {
  vb::Result<CartesianState> stored = as_stored(state);
  if (!stored.ok()) return std::move(stored).error();
  return add_stored_state(ephemeris.key, stored.value());
}

void ephemeris_add_state(const Ephemeris& ephemeris, const CartesianState& state) {
  vb::Result<void> added = ephemeris_try_add_state(ephemeris, state);
  if (!added.ok()) vb::abort(added.error().message);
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
