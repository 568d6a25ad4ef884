/*
 * Wraps libsaal's element conversions, and every Keplerian record goes through the
 * SaalKeplerianArray reordering before and after each call. Frame changes detour through Cartesian
 * position and velocity, so whatever element type goes in, the elements come back freshly derived
 * and osculating.
 */
#include "src/elements/keplerian_conversions.hpp"

#include <array>

#include "saal/AstroFunc.h"
#include "src/elements/frame_conversion.hpp"
#include "src/elements/saal_keplerian_array.hpp"

namespace vorantis {

double keplerian_mean_motion(const KeplerianElements& elements, KeplerianType type) {
  double n = AToN(elements.semi_major_axis);
  // BrouwerToKozai takes e and i as the elements hold them, together with the two-body mean motion
  // from a. Every other type keeps that two-body mean motion.
  if (type == KeplerianType::MeanKozaiGP) n = BrouwerToKozai(elements.eccentricity, elements.inclination, n);
  return n;
}

EquinoctialElements keplerian_to_equinoctial(const KeplerianElements& elements) {
  const SaalKeplerianArray kep = to_saal_keplerian_array(elements);
  std::array<double, 6> eqnx{};
  KepToEqnx(kep.data(), eqnx.data());
  return {eqnx[0], eqnx[1], eqnx[2], eqnx[3], eqnx[4], eqnx[5]};
}

KeplerianElements equinoctial_to_keplerian(const EquinoctialElements& e) {
  // Built by hand in libsaal's equinoctial order, matching the six slots unpacked in
  // keplerian_to_equinoctial.
  const std::array<double, 6> eqnx{e.a_f, e.a_g, e.chi, e.psi, e.mean_longitude, e.mean_motion};
  SaalKeplerianArray kep;
  EqnxToKep(eqnx.data(), kep.data());
  return from_saal_keplerian_array(kep);
}

KeplerianElements keplerian_osculating_to_mean(const KeplerianElements& elements) {
  const SaalKeplerianArray osculating = to_saal_keplerian_array(elements);
  SaalKeplerianArray mean;
  KepOscToMean(osculating.data(), mean.data());
  return from_saal_keplerian_array(mean);
}

KeplerianState cartesian_state_to_keplerian(const CartesianState& state) {
  const std::array<double, 3> position = as_array(state.position);
  const std::array<double, 3> velocity = as_array(state.velocity);
  SaalKeplerianArray kep;
  PosVelToKep(position.data(), velocity.data(), kep.data());
  // The type is fixed to Osculating because PosVelToKep gives the two-body elements of that
  // instant. The epoch and frame pass through unchanged.
  return KeplerianState{from_saal_keplerian_array(kep), state.epoch, KeplerianType::Osculating, state.frame};
}

CartesianState keplerian_state_to_cartesian(const KeplerianState& state) {
  const SaalKeplerianArray kep = to_saal_keplerian_array(state.elements);
  std::array<double, 3> position{}, velocity{};
  KepToPosVel(kep.data(), position.data(), velocity.data());
  return CartesianState{as_vector(position), as_vector(velocity), state.epoch, state.frame};
}

KeplerianState keplerian_state_to_frame(const KeplerianState& state, ReferenceFrame frame) {
  return cartesian_state_to_keplerian(cartesian_state_to_frame(keplerian_state_to_cartesian(state), frame));
}

}  // namespace vorantis
