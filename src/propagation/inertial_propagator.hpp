// An element set registered with libsaal's SGP4. The propagator owns the registration: it is
// removed before the TLE's key is handed back, and every copy registers its own copy of the set.
#pragma once

#include <optional>

#include "src/foundation/outcome.hpp"
#include "src/elements/cartesian_state.hpp"
#include "src/elements/geodetic_position.hpp"
#include "src/elements/keplerian_state.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

inline constexpr const char* kOsculatingNotImplemented = "Propagation of osculating elements has not been implemented";

class InertialPropagator {
 public:
  // Registers the set with SGP4; a refusal is an internal abort (the set is released on the way).
  static InertialPropagator from_tle(TLE tle);
  // The same, with a refusal returned as a ValueError carrying SGP4's text (the set released).
  static vb::Result<InertialPropagator> try_from_tle(TLE tle);

  InertialPropagator() = default;  // without a set: osculating propagation, which is not implemented
  InertialPropagator(const InertialPropagator&) = delete;
  InertialPropagator& operator=(const InertialPropagator&) = delete;
  InertialPropagator(InertialPropagator&& other) noexcept;
  InertialPropagator& operator=(InertialPropagator&& other) noexcept;
  ~InertialPropagator();

  // A copy under new keys (new TLE-store key, new SGP4 registration); a refusal aborts.
  InertialPropagator clone() const;
  // Removes the SGP4 registration, then hands the TLE key back (also when the removal fails,
  // which is an internal abort carrying libsaal's text).
  void release();

  const std::optional<TLE>& tle() const { return tle_; }

  // TEME state at the epoch's instant (SGP4 at its UTC day count), labelled with the epoch as
  // given; absent when SGP4 cannot propagate there or the epoch has no UTC count.
  std::optional<CartesianState> state_at(const Epoch& epoch) const;
  // SGP4 mean elements at the epoch's instant, labelled as given; absent as state_at is.
  std::optional<KeplerianState> keplerian_state_at(const Epoch& epoch) const;
  // Moves the set to the epoch's instant in place: new lines from SGP4, a new set and
  // registration, the old ones released. On an error the propagator is left as it was.
  vb::Result<void> reepoch(const Epoch& epoch);
  // A new propagator whose set is built from the SGP4 mean elements at the epoch's instant; the
  // set's epoch is that instant's UTC count.
  vb::Result<InertialPropagator> propagate_to_tle(const Epoch& epoch) const;

 private:
  std::optional<TLE> tle_;
};

// The mean elements of SGP4 output slots 15-20 as a TEME Keplerian state of the given type.
KeplerianState mean_state_from_sgp4_output(const double* out, const Epoch& epoch, KeplerianType type);

}  // namespace vorantis
