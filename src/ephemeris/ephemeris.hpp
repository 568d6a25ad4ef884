// A table of states of one object, held in libsaal's external-ephemeris store, whose key the
// record owns. An ephemeris is never copied: every record holds a key no other value holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "src/foundation/outcome.hpp"
#include "src/elements/cartesian_state.hpp"
#include "src/ephemeris/ext_eph_calls.hpp"

namespace vorantis {

// The satellite number every ephemeris is registered under in libsaal, and the record's NORAD
// number when none is given.
inline constexpr int32_t kEphemerisSatelliteNumber = 99999;

struct Ephemeris {
  std::string satellite_id;
  int64_t key = 0;  // 0 once handed back
  int32_t norad_id = kEphemerisSatelliteNumber;  // kept here only: libsaal never sees it

  Ephemeris() = default;
  Ephemeris(const Ephemeris&) = delete;
  Ephemeris& operator=(const Ephemeris&) = delete;
  // A move hands the key over; the moved-from record holds 0.
  Ephemeris(Ephemeris&& other) noexcept;
  Ephemeris& operator=(Ephemeris&& other) noexcept;
  // Temporaries of the searches and every failure path hand their key back here.
  ~Ephemeris();

  // ephemeris_drop
  void release() noexcept;
};

// A new ephemeris holding the one state, stored in TEME at its UTC instant. A non-finite epoch,
// position or velocity, or libsaal refusing the state, is a ValueError, after the new key has been
// handed back.
vb::Result<Ephemeris> ephemeris_try_new(std::string satellite_id, std::optional<int32_t> norad_id,
                                        const CartesianState& state);
// The same for states the system made itself, where a refusal is an internal abort.
Ephemeris ephemeris_new(std::string satellite_id, std::optional<int32_t> norad_id, const CartesianState& state);

// Adds a state, converted to TEME and to its UTC instant first. A non-finite value, or an epoch the
// ephemeris already holds, is a ValueError and adds nothing.
vb::Result<void> ephemeris_try_add_state(const Ephemeris& ephemeris, const CartesianState& state);
// The same for states the system made itself, where a refusal is an internal abort.
void ephemeris_add_state(const Ephemeris& ephemeris, const CartesianState& state);

// The TEME state at the epoch's instant (its UTC day count, where the states were stored),
// labelled with the epoch as given; absent where libsaal has no state.
std::optional<CartesianState> ephemeris_state_at(const Ephemeris& ephemeris, const Epoch& epoch);

// ExtEphGetNumPts; a failure is a RuntimeError with libsaal's text.
vb::Result<int32_t> ephemeris_number_of_states(const Ephemeris& ephemeris);

// ExtEphRemoveSat(key) with its status ignored, then key 0 and the id text freed.
void ephemeris_drop(Ephemeris& ephemeris) noexcept;

}  // namespace vorantis
