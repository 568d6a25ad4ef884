// Mean equinoctial elements of a set, corrected sets and finite-difference partials, with the TEME
// state half a day after epoch standing in for an observation's predicted values.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "core_test_support.hpp"
#include "saal/Sgp4Prop.h"
#include "src/bodies/satellite.hpp"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/tle_corrections.hpp"

namespace {

using namespace vorantis;
using core_test::iss;
using core_test::iss_of_type;
using core_test::was_called;

constexpr double kHalfDay = 0.5;

// Position and velocity at epoch + half a day, or the satellite's failure.
vb::Result<std::vector<double>> teme_state_half_a_day_on(const Satellite& satellite) {
  if (!satellite.propagator || !satellite.keplerian_state) return vb::runtime_error("no propagator");
  Epoch at = satellite.keplerian_state->epoch;
  at.days_since_1950 += kHalfDay;
  auto state = satellite_state_at(satellite, at);
  if (!state) return vb::runtime_error("no state");
  return std::vector<double>{state->position.x, state->position.y, state->position.z,
                             state->velocity.x, state->velocity.y, state->velocity.z};
}

std::vector<double> predicted(const TLE& tle) {
  Satellite satellite = satellite_from_tle(tle.clone());
  auto values = vb::unwrap(teme_state_half_a_day_on(satellite));
  satellite.release();
  return values;
}

MeanEquinoctial as_array(const EquinoctialElements& e) {
  return {e.a_f, e.a_g, e.chi, e.psi, e.mean_longitude, e.mean_motion};
}

class MeanEquinoctialOfType : public core_test::KeyLeakCheck, public ::testing::WithParamInterface<KeplerianType> {};

// At epoch SGP4's mean elements are the registered ones, so the result is their equinoctial form;
// a set not registered with SGP4 is registered for the call and removed again.
TEST_P(MeanEquinoctialOfType, AreTheRegisteredElementsAndReadThroughTheTypesEntryPoint) {
  TLE tle = iss_of_type(GetParam());
  const char* entry = GetParam() == KeplerianType::MeanBrouwerXP ? "XpGetNativeElts" : "Sgp4PropAll";
  const char* other = GetParam() == KeplerianType::MeanBrouwerXP ? "Sgp4PropAll" : "XpGetNativeElts";
  ASSERT_EQ(DiagFailNextCall(other), 0);
  const MeanEquinoctial e =
      tle_mean_equinoctial(GetParam(), tle.key, tle.keplerian_state.epoch.days_since_1950).value();
  EXPECT_FALSE(was_called(other));
  const MeanEquinoctial want = as_array(keplerian_to_equinoctial(tle.keplerian_state.elements));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(e[k], want[k], 1e-12 * std::max(1.0, std::abs(want[k]))) << k;

  // A refused first read is retried once under a temporary registration.
  ASSERT_EQ(DiagFailNextCall(entry), 0);
  const MeanEquinoctial again =
      tle_mean_equinoctial(GetParam(), tle.key, tle.keplerian_state.epoch.days_since_1950).value();
  EXPECT_TRUE(was_called(entry));
  EXPECT_EQ(again, e);
  tle.release();
}

INSTANTIATE_TEST_SUITE_P(Types, MeanEquinoctialOfType,
                         ::testing::Values(KeplerianType::MeanKozaiGP, KeplerianType::MeanBrouwerGP,
                                           KeplerianType::MeanBrouwerXP));

using MeanEquinoctialRegistration = core_test::KeyLeakCheck;

TEST_F(MeanEquinoctialRegistration, ASetHeldByAPropagatorIsNeitherRegisteredNorRemoved) {
  Satellite satellite = satellite_from_tle(iss());
  const TLE& tle = *satellite.propagator->tle();
  ASSERT_EQ(DiagFailNextCall("Sgp4InitSat"), 0);
  (void)tle_mean_equinoctial(tle.keplerian_state.keplerian_type, tle.key, tle.keplerian_state.epoch.days_since_1950);
  EXPECT_FALSE(was_called("Sgp4InitSat"));
  EXPECT_TRUE(satellite_state_at(satellite, tle.keplerian_state.epoch).has_value());
  satellite.release();
}

TEST_F(MeanEquinoctialRegistration, FailuresAreRuntimeErrorsThatLeaveNoRegistration) {
  TLE tle = iss();
  const int64_t registered = live_sgp4();
  // Both reads refused: the second one's text is the error's.
  vb::Result<MeanEquinoctial> refused = tle_mean_equinoctial(KeplerianType::MeanKozaiGP, tle.key, std::nan(""));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, vb::ErrorKind::RuntimeError);
  EXPECT_EQ(refused.error().message, "Sgp4PropAll: ds50 is not finite");
  EXPECT_EQ(live_sgp4(), registered);
  // The registration refused: the read's own failure is the answer.
  ASSERT_EQ(DiagFailNextCall("Sgp4PropAll"), 0);
  ASSERT_EQ(DiagFailNextCall("Sgp4InitSat"), 0);
  refused = tle_mean_equinoctial(KeplerianType::MeanKozaiGP, tle.key, tle.keplerian_state.epoch.days_since_1950);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Sgp4PropAll: injected failure");
  EXPECT_EQ(live_sgp4(), registered);
  tle.release();
}

// A set a propagator holds that SGP4 cannot propagate at its own epoch (it has decayed): libsaal's
// reason, not a second registration of the key.
TEST_F(MeanEquinoctialRegistration, ARegisteredSetThatCannotBePropagatedGivesItsReason) {
  TLE decayed = iss();
  decayed.keplerian_state.elements.semi_major_axis = 6000.0;
  TLE registered_tle = vb::unwrap(tle_new(decayed.id, decayed.norad_id, std::nullopt, decayed.classification,
                                          decayed.designator, decayed.keplerian_state, decayed.force_properties));
  decayed.release();
  Satellite satellite = satellite_from_tle(std::move(registered_tle));
  const TLE& tle = *satellite.propagator->tle();
  const int64_t registered = live_sgp4();
  vb::Result<MeanEquinoctial> refused =
      tle_mean_equinoctial(tle.keplerian_state.keplerian_type, tle.key, tle.keplerian_state.epoch.days_since_1950);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, vb::ErrorKind::RuntimeError);
  EXPECT_EQ(refused.error().message.rfind("Sgp4PropAll: ", 0), 0u) << refused.error().message;
  EXPECT_EQ(refused.error().message.find("already initialised"), std::string::npos) << refused.error().message;
  EXPECT_EQ(live_sgp4(), registered);
  satellite.release();
}

TEST_F(MeanEquinoctialRegistration, ARefusedRemovalAborts) {
  TLE tle = iss();
  ASSERT_EQ(DiagFailNextCall("Sgp4PropAll"), 0);
  ASSERT_EQ(DiagFailNextCall("Sgp4RemoveSat"), 0);
  EXPECT_THROW(
      (void)tle_mean_equinoctial(KeplerianType::MeanKozaiGP, tle.key, tle.keplerian_state.epoch.days_since_1950),
      vb::Abort);
  // The injected refusal left the registration in place; hand it back for the leak check.
  EXPECT_EQ(Sgp4RemoveSat(tle.key), 0);
  tle.release();
}

// ---- corrections ------------------------------------------------------------------------------

using Correction = core_test::KeyLeakCheck;

TEST_F(Correction, AZeroCorrectionReproducesThePredictions) {
  TLE tle = iss();
  const std::vector<double> nominal = predicted(tle);
  for (auto [drag, srp] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    const std::vector<double> zero(static_cast<std::size_t>(solve_for_count(drag, srp)), 0.0);
    TLE corrected = vb::unwrap(tle_apply_correction(tle, zero, drag, srp));
    EXPECT_NE(corrected.key, tle.key);
    const std::vector<double> values = predicted(corrected);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(values[k], nominal[k], 1e-7) << k;
    for (std::size_t k = 3; k < 6; ++k) EXPECT_NEAR(values[k], nominal[k], 1e-10) << k;
    corrected.release();
  }
  tle.release();
}

TEST_F(Correction, ElementEntriesMoveTheMeanElementsAndCoefficientEntriesTheirCoefficients) {
  TLE tle = iss();
  tle.force_properties.srp_coefficient = 0.02;
  const MeanEquinoctial before =
      tle_mean_equinoctial(tle.keplerian_state.keplerian_type, tle.key, tle.keplerian_state.epoch.days_since_1950)
          .value();
  const std::vector<double> elements{2e-5, -1e-5, 3e-5, -2e-5, 0.01, 1e-4};
  struct Case {
    bool drag, srp;
    std::vector<double> tail;
    double want_drag_change, want_srp_change;
  };
  for (const Case& c : {Case{false, false, {}, 0.0, 0.0}, Case{true, false, {0.002}, 0.002, 0.0},
                        Case{false, true, {0.003}, 0.0, 0.003}, Case{true, true, {0.002, 0.003}, 0.002, 0.003}}) {
    SCOPED_TRACE(testing::Message() << "drag " << c.drag << " srp " << c.srp);
    std::vector<double> delta = elements;
    delta.insert(delta.end(), c.tail.begin(), c.tail.end());
    TLE corrected = vb::unwrap(tle_apply_correction(tle, delta, c.drag, c.srp));
    EXPECT_NEAR(corrected.force_properties.drag_coefficient,
                tle.force_properties.drag_coefficient + c.want_drag_change, 1e-15);
    EXPECT_NEAR(corrected.force_properties.srp_coefficient, tle.force_properties.srp_coefficient + c.want_srp_change,
                1e-15);
    EXPECT_EQ(corrected.force_properties.mass, tle.force_properties.mass);
    const MeanEquinoctial after = tle_mean_equinoctial(corrected.keplerian_state.keplerian_type, corrected.key,
                                                       corrected.keplerian_state.epoch.days_since_1950)
                                      .value();
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(after[k] - before[k], elements[k], 1e-11 * std::max(1.0, before[k])) << k;
    EXPECT_EQ(corrected.id, tle.id);
    EXPECT_EQ(corrected.norad_id, tle.norad_id);
    EXPECT_EQ(corrected.designator, tle.designator);
    EXPECT_EQ(corrected.keplerian_state.epoch.days_since_1950, tle.keplerian_state.epoch.days_since_1950);
    EXPECT_EQ(corrected.keplerian_state.keplerian_type, tle.keplerian_state.keplerian_type);
    corrected.release();
  }
  tle.release();
}

TEST_F(Correction, AShortVectorAbortsBeforeAnythingIsRegistered) {
  TLE tle = iss();
  for (auto [drag, srp, size] : {std::tuple{false, false, 5}, {true, false, 6}, {false, true, 6}, {true, true, 7}}) {
    const std::vector<double> delta(static_cast<std::size_t>(size), 0.0);
    try {
      (void)tle_apply_correction(tle, delta, drag, srp);
      ADD_FAILURE() << "no abort for " << size << " entries";
    } catch (const vb::Abort& abort) {
      EXPECT_EQ(abort.message, "Matrix index out of bounds.");
    }
  }
  tle.release();
}

TEST_F(Correction, ARefusedRegistrationIsLibsaalsText) {
  TLE tle = iss();
  ASSERT_EQ(DiagFailNextCall("TleAddSatFrArray"), 0);
  auto corrected = tle_apply_correction(tle, std::vector<double>(6, 0.0), false, false);
  ASSERT_FALSE(corrected.ok());
  EXPECT_EQ(corrected.error().message, "TleAddSatFrArray: injected failure");
  // A correction that makes the orbit hyperbolic is refused the same way.
  auto hyperbolic = tle_apply_correction(tle, std::vector<double>{1.5, 0, 0, 0, 0, 0}, false, false);
  ASSERT_FALSE(hyperbolic.ok());
  EXPECT_EQ(hyperbolic.error().kind, vb::ErrorKind::ValueError);
  EXPECT_EQ(hyperbolic.error().message.rfind("TleAddSatFrArray: ", 0), 0u) << hyperbolic.error().message;
  tle.release();
}

// ---- partials ---------------------------------------------------------------------------------

class Partials : public core_test::KeyLeakCheck,
                 public ::testing::WithParamInterface<std::tuple<KeplerianType, bool, bool>> {};

// Forward differences at the column's step against central differences at ten times the step,
// the latter made through corrected sets: a wrong step, column order or sign shows at once.
TEST_P(Partials, ForwardDifferencesAgreeWithCentralDifferencesColumnByColumn) {
  const auto [type, drag, srp] = GetParam();
  TLE tle = iss_of_type(type);
  const PartialsMatrix h = vb::unwrap(tle_jacobian(tle, teme_state_half_a_day_on, drag, srp));
  const int n = solve_for_count(drag, srp);
  ASSERT_EQ(h.rows(), 6);
  ASSERT_EQ(h.cols(), n);
  std::vector<double> steps(kElementSteps.begin(), kElementSteps.end());
  if (drag) steps.push_back(kDragCoefficientStep);
  if (srp) steps.push_back(kSrpCoefficientStep);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    std::vector<double> delta(static_cast<std::size_t>(n), 0.0);
    delta[i] = 10.0 * steps[i];
    TLE plus = vb::unwrap(tle_apply_correction(tle, delta, drag, srp));
    delta[i] = -10.0 * steps[i];
    TLE minus = vb::unwrap(tle_apply_correction(tle, delta, drag, srp));
    const std::vector<double> up = predicted(plus), down = predicted(minus);
    plus.release();
    minus.release();
    Eigen::VectorXd central(6);
    for (int k = 0; k < 6; ++k) central[k] = (up[k] - down[k]) / (20.0 * steps[i]);
    const bool srp_column = srp && i == n - 1;
    if (srp_column) {
      // SGP4 has no radiation-pressure term: the column is exactly zero, as are the true partials.
      EXPECT_EQ(h.col(i).norm(), 0.0);
      EXPECT_EQ(central.norm(), 0.0);
      continue;
    }
    // The two differ by about 1e-5 of the column (truncation and SGP4's rounding).
    ASSERT_GT(central.head(3).norm(), 0.0);
    EXPECT_LE((h.col(i).head(3) - central.head(3)).norm(), 1e-4 * central.head(3).norm());
    EXPECT_LE((h.col(i).tail(3) - central.tail(3)).norm(), 1e-4 * central.tail(3).norm());
  }
  tle.release();
}

INSTANTIATE_TEST_SUITE_P(TypesAndForces, Partials,
                         ::testing::Values(std::tuple{KeplerianType::MeanKozaiGP, false, false},
                                           std::tuple{KeplerianType::MeanBrouwerGP, true, false},
                                           std::tuple{KeplerianType::MeanKozaiGP, true, true},
                                           std::tuple{KeplerianType::MeanBrouwerXP, false, true},
                                           std::tuple{KeplerianType::MeanBrouwerXP, true, true}));

using WrappedPartials = core_test::KeyLeakCheck;

// An angle that sits just below 360 degrees for the nominal set and passes 0 when the mean
// longitude is stepped: its difference is taken the short way round only in a wrapped row.
TEST_F(WrappedPartials, AWrappedRowDiffersTheShortWayRound) {
  TLE tle = iss();
  const double nominal_anomaly = tle.keplerian_state.elements.mean_anomaly;
  auto angle_near_360 = [&](const Satellite& satellite) -> vb::Result<std::vector<double>> {
    const double moved = satellite.keplerian_state->elements.mean_anomaly - nominal_anomaly;
    const double angle = std::fmod(360.0 - 5e-9 + moved + 360.0, 360.0);
    return std::vector<double>{angle, angle};
  };
  const PartialsMatrix h = vb::unwrap(tle_jacobian(tle, angle_near_360, false, false, {true, false}));
  // The mean anomaly follows the mean longitude one for one (the other angles stay put).
  EXPECT_NEAR(h(0, 4), 1.0, 1e-3);
  EXPECT_LT(h(1, 4), -1e10);  // the same difference unwrapped: about -360 over the 1e-8 step
  tle.release();
}

using PartialsFailures = core_test::KeyLeakCheck;

TEST_F(PartialsFailures, APredictionErrorIsReturnedAsItIs) {
  TLE tle = iss();
  for (int failing_call : {1, 2, 7}) {
    int calls = 0;
    auto fails_once = [&](const Satellite& satellite) -> vb::Result<std::vector<double>> {
      if (++calls == failing_call) return vb::runtime_error("Satellite cannot be propagated");
      return teme_state_half_a_day_on(satellite);
    };
    auto h = tle_jacobian(tle, fails_once, true, false);
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error().kind, vb::ErrorKind::RuntimeError);
    EXPECT_EQ(h.error().message, "Satellite cannot be propagated");
  }
  tle.release();
}

TEST_F(PartialsFailures, PerturbedPredictionsMustHaveTheNominalLength) {
  TLE tle = iss();
  int calls = 0;
  auto shrinking = [&](const Satellite&) -> vb::Result<std::vector<double>> {
    return std::vector<double>(++calls == 1 ? 3 : 2, 1.0);
  };
  EXPECT_THROW((void)tle_jacobian(tle, shrinking, false, false), vb::Abort);
  // No predicted values at all give an empty matrix of the right width.
  auto none = [](const Satellite&) -> vb::Result<std::vector<double>> { return std::vector<double>{}; };
  const PartialsMatrix h = vb::unwrap(tle_jacobian(tle, none, true, true));
  EXPECT_EQ(h.rows(), 0);
  EXPECT_EQ(h.cols(), 8);
  tle.release();
}

TEST_F(PartialsFailures, ARefusedPerturbedSetAborts) {
  TLE tle = iss();
  int calls = 0;
  auto arms_refusal = [&](const Satellite& satellite) {
    // The nominal set is registered before this first call; the next registration is a perturbed one.
    if (++calls == 1) {
      EXPECT_EQ(DiagFailNextCall("TleAddSatFrArray"), 0);
    }
    return teme_state_half_a_day_on(satellite);
  };
  EXPECT_THROW((void)tle_jacobian(tle, arms_refusal, false, false), vb::Abort);
  tle.release();
}

}  // namespace
