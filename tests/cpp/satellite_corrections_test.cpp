// Corrected satellites and their partials: new keys for the corrected copy, the given satellite
// untouched, and the errors of satellites that cannot be corrected.
#include <gtest/gtest.h>

#include <vector>

#include "core_test_support.hpp"
#include "src/bodies/satellite_corrections.hpp"

namespace {

using namespace vorantis;

using SatelliteCorrection = core_test::KeyLeakCheck;

// Gives the position at the satellite's own epoch as an x, y, z vector, or an error when no state
// comes back; as the function handed to satellite_get_jacobian it fixes the partials at three
// rows.
vb::Result<std::vector<double>> position_at_epoch(const Satellite& satellite) {
  auto state = satellite_state_at(satellite, satellite.keplerian_state->epoch);
  if (!state) return vb::runtime_error("no state");
  return std::vector<double>{state->position.x, state->position.y, state->position.z};
}

TEST_F(SatelliteCorrection, TheCopyCarriesTheCorrectedSetAndTheOriginalKeepsItsOwn) {
  Satellite satellite = satellite_from_tle(core_test::iss());
  satellite.force_properties.srp_coefficient = 0.05;  // the satellite's own copy, not its set's
  const Epoch epoch = satellite.keplerian_state->epoch;
  const CartesianState before = *satellite_state_at(satellite, epoch);
  const int64_t old_key = satellite.propagator->tle()->key;
  // Seven entries go with the first flag true below, and the partials then have seven columns; the
  // later tests pass six with both flags false. The fifth entry is the half degree along the track
  // checked below, the seventh the 0.001 added to the drag coefficient.
  const std::vector<double> delta{0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.001};

  // The corrected copy is registered as a new TLE with its own key, while the id and NORAD number
  // stay the satellite's.
  Satellite corrected = vb::unwrap(satellite_apply_correction(satellite, delta, true, false));
  const TLE& set = *corrected.propagator->tle();
  EXPECT_NE(set.key, old_key);
  EXPECT_EQ(corrected.id, satellite.id);
  EXPECT_EQ(corrected.norad_id, satellite.norad_id);
  // The copy's Keplerian state mirrors its new set, so both read the same mean anomaly.
  EXPECT_EQ(corrected.keplerian_state->elements.mean_anomaly, set.keplerian_state.elements.mean_anomaly);
  EXPECT_NEAR(corrected.force_properties.drag_coefficient,
              satellite.propagator->tle()->force_properties.drag_coefficient + 0.001, 1e-15);
  // Force properties follow the corrected set, whose SRP coefficient comes from the propagator's set.
  EXPECT_EQ(corrected.force_properties.srp_coefficient, set.force_properties.srp_coefficient);
  // Half a degree along the track moves the satellite by about 60 km; the original stays put.
  const CartesianState after = *satellite_state_at(corrected, epoch);
  const double moved = std::hypot(after.position.x - before.position.x, after.position.y - before.position.y,
                                  after.position.z - before.position.z);
  // 0.5 degrees is about 0.008727 rad, times 6798 km gives about 59.3 km of arc, within 1 km.
  EXPECT_NEAR(moved, 0.5 * M_PI / 180.0 * 6798.0, 1.0);
  const CartesianState still = *satellite_state_at(satellite, epoch);
  // Exact equality: the original still propagates its own unchanged set under the old key.
  EXPECT_EQ(still.position.x, before.position.x);
  EXPECT_EQ(satellite.propagator->tle()->key, old_key);

  auto partials = satellite_get_jacobian(corrected, position_at_epoch, true, false);
  ASSERT_TRUE(partials.ok()) << partials.error().message;
  EXPECT_EQ(partials.value().rows(), 3);
  EXPECT_EQ(partials.value().cols(), 7);
  // Both satellites own libsaal keys; without both releases the fixture's teardown reports a leak.
  corrected.release();
  satellite.release();
}

TEST_F(SatelliteCorrection, SatellitesWithoutASetCannotBeCorrected) {
  const std::vector<double> delta(6, 0.0);
  Satellite bare = satellite_new();
  Satellite osculating = satellite_new();
  // A propagator is present but default-made, so correction reaches the osculating-elements error
  // rather than the missing-propagator one.
  osculating.propagator.emplace();
  struct Case {
    const Satellite* satellite;
    const char* text;
  };
  for (const Case& c : {Case{&bare, "Inertial propagator is not set"},
                        Case{&osculating, "Propagation of osculating elements has not been implemented"}}) {
    auto corrected = satellite_apply_correction(*c.satellite, delta, false, false);
    ASSERT_FALSE(corrected.ok());
    EXPECT_EQ(corrected.error().kind, vb::ErrorKind::RuntimeError);
    EXPECT_EQ(corrected.error().message, c.text);
    auto partials = satellite_get_jacobian(*c.satellite, position_at_epoch, false, false);
    ASSERT_FALSE(partials.ok());
    EXPECT_EQ(partials.error().message, c.text);
  }
  // The propagator-level call gives the same refusal as the satellite-level ones.
  auto propagator = inertial_propagator_with_elements(*osculating.propagator, delta, false, false);
  ASSERT_FALSE(propagator.ok());
  EXPECT_EQ(propagator.error().message, "Propagation of osculating elements has not been implemented");
}

TEST_F(SatelliteCorrection, ARefusedCorrectedSetLeavesNothingBehind) {
  Satellite satellite = satellite_from_tle(core_test::iss());
  // Zero means the injected failure is armed; the fixture's teardown then proves that the failed
  // registration left no TLE or SGP4 key alive.
  ASSERT_EQ(DiagFailNextCall("TleAddSatFrArray"), 0);
  auto corrected = satellite_apply_correction(satellite, std::vector<double>(6, 0.0), false, false);
  ASSERT_FALSE(corrected.ok());
  EXPECT_EQ(corrected.error().message, "TleAddSatFrArray: injected failure");
  satellite.release();
}

}  // namespace
