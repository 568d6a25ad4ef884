// KepOscToMean: the Brouwer mean elements whose SGP4 state is a given osculating orbit. SGP4's
// near-Earth periodics are inverted by fixed-point iteration in equinoctial elements, which stay
// regular at zero eccentricity and inclination; no epoch, drag or deep-space term takes part.
#include <cmath>
#include <numbers>
#include <string_view>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "astro/input_checks.hpp"
#include "astro/keplerian_slots.hpp"
#include "common/day_count_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"
#include "sgp4/sgp4_record.hpp"

namespace saal {
namespace {

// Names the routine in every refusal raised here and in the guarded entry point.
constexpr std::string_view kOscToMean = "KepOscToMean";
// The iteration stops once the largest scaled difference falls below kTolerance. It gives up after
// kMaxSteps steps. The first four equinoctial differences count as they stand, the fifth (an angle
// in degrees) is wrapped and taken in radians, and the sixth is taken relative to the target's
// sixth.
constexpr int kMaxSteps = 50;
constexpr double kTolerance = 1.0e-12;
using astro::kRadPerDeg;
using enum astro::KepSlot;

void fill_nan(double out[6]) { astro::fill_nan(out, 6); }

// Brings an angle difference into (-180, 180]: 350 gives -10, -190 gives 170, and 540 gives 180.
double wrap_half_turn(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// Equinoctial elements of SGP4's state at epoch for the mean Keplerian set kep (Brouwer, no drag).
// Returns the SGP4 error code.
int osculating_of_mean(const double kep[6], double eqnx[6]) {
  // AToN's result is scaled by 2π over minutes per day to rad/min, and flagged as Brouwer's mean
  // motion, since the iterate is already a mean set.
  sgp4::EpochElements e;
  e.mean_motion = AToN(kep[kA]) * 2.0 * std::numbers::pi / kMinutesPerDay;
  e.mean_motion_is_kozai = false;
  e.eccentricity = kep[kE];
  e.inclination = kep[kI] * kRadPerDeg;
  e.mean_anomaly = kep[kM] * kRadPerDeg;
  e.raan = kep[kNode] * kRadPerDeg;
  e.argument_of_perigee = kep[kPerigee] * kRadPerDeg;
  // NearEarthOnly keeps deep-space terms out whatever the period, and propagating to time 0 leaves
  // no secular or drag change, so only the near-Earth periodics separate the result from kep.
  const sgp4::Record record = sgp4::initialise(e, sgp4::Branch::NearEarthOnly);
  const sgp4::State state = sgp4::propagate(record, 0.0);
  if (state.error != sgp4::kOk) return state.error;
  double osculating[6];
  PosVelToKep(state.position, state.velocity, osculating);
  KepToEqnx(osculating, eqnx);
  return sgp4::kOk;
}

// A NaN element yields NaN output without a refusal, because the NaN test runs first; infinities
// are refused by the second loop.
void osc_to_mean(const double osc[6], double mean[6]) {
  for (int k = 0; k < 6; ++k) {
    if (std::isnan(osc[k])) return fill_nan(mean);
  }
  for (int k = 0; k < 6; ++k) {
    if (!std::isfinite(osc[k])) {
      fail(kOscToMean, "element ", k, " is not finite");
      return fill_nan(mean);
    }
  }
  if (!(osc[kA] > 0.0)) {
    fail(kOscToMean, "semi-major axis ", osc[kA], " is not positive");
    return fill_nan(mean);
  }
  if (!(osc[kE] >= 0.0 && osc[kE] < 1.0)) {
    fail(kOscToMean, "eccentricity ", osc[kE], " outside [0, 1)");
    return fill_nan(mean);
  }

  double target[6];
  KepToEqnx(osc, target);
  double m[6];
  // The first guess is the osculating set itself, so the first step's difference is just SGP4's
  // periodics at that set.
  for (int k = 0; k < 6; ++k) m[k] = target[k];
  for (int step = 1; step <= kMaxSteps; ++step) {
    double kep[6];
    EqnxToKep(m, kep);
    double y[6];
    const int error = osculating_of_mean(kep, y);
    if (error != sgp4::kOk) {
      fail(kOscToMean, "SGP4 error ", error, " (", sgp4::error_meaning(error), ") at step ", step);
      return fill_nan(mean);
    }
    double d[6];
    // Fixed-point step: the mean set moves by the gap between the target and what SGP4 makes of
    // the current guess.
    for (int k = 0; k < 6; ++k) d[k] = target[k] - y[k];
    // Without the wrap, a gap straddling ±180 degrees would count as nearly a full turn and push
    // the guess the wrong way.
    d[4] = wrap_half_turn(d[4]);
    double largest = 0.0;
    for (int k = 0; k < 4; ++k) largest = std::fmax(largest, std::fabs(d[k]));
    largest = std::fmax(largest, std::fabs(d[4]) * kRadPerDeg);
    largest = std::fmax(largest, std::fabs(d[5]) / target[5]);
    // The correction is applied even on the converging step, so the returned mean set includes the
    // last update.
    for (int k = 0; k < 6; ++k) m[k] += d[k];
    // A non-finite measure ends the loop early and falls through to the no-convergence refusal.
    if (!std::isfinite(largest)) break;
    if (largest < kTolerance) {
      EqnxToKep(m, mean);
      return;
    }
  }
  fail(kOscToMean, "no convergence in ", kMaxSteps, " steps for a ", osc[kA], " km, e ", osc[kE]);
  fill_nan(mean);
}

}  // namespace
}  // namespace saal

extern "C" SAAL_API void KepOscToMean(const double kepOsc[6], double kepMean[6]) {
  // The fallback given to value_call fills kepMean with NaN.
  saal::value_call(
      saal::kOscToMean, [&] { saal::osc_to_mean(kepOsc, kepMean); }, [&] { saal::fill_nan(kepMean); });
}
