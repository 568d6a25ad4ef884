// AToN, NToA, KozaiToBrouwer, BrouwerToKozai.
#include "astro/mean_motion.hpp"

#include <cmath>
#include <limits>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace saal::astro {

// n = ke (a / Re)^-1.5 in rad/min, with a normalised by the Earth radius, then converted to
// rev/day. For example, a = Re gives n = ke rad/min.
double mean_motion_rev_per_day(double semi_major_axis_km) {
  const double n_rad_per_min = kKe * std::pow(semi_major_axis_km / kEarthRadiusKm, -1.5);
  return n_rad_per_min * kRevPerDayPerRadPerMin;
}

// The inverse of mean_motion_rev_per_day: a = Re (ke / n)^(2/3). A round trip returns a up to
// rounding.
double semi_major_axis_km(double mean_motion_rev_per_day) {
  const double n_rad_per_min = mean_motion_rev_per_day / kRevPerDayPerRadPerMin;
  return kEarthRadiusKm * std::pow(kKe / n_rad_per_min, 2.0 / 3.0);
}

// d1 = 0.75 J2 (3 cos^2 i - 1) / (1 - e^2)^1.5, independent of the mean motion. At cos^2 i = 1/3
// it is 0, and the Brouwer mean motion then equals the Kozai one.
double kozai_brouwer_d1(double ecc, double incl_deg) {
  const double cos_i = std::cos(reduced_radians(incl_deg));
  const double one_minus_e2 = 1.0 - ecc * ecc;
  // (1 - e^2)^1.5 as SGP4 forms it, sqrt(1 - e^2) * (1 - e^2).
  return 0.75 * kJ2 * (3.0 * cos_i * cos_i - 1.0) / (std::sqrt(one_minus_e2) * one_minus_e2);
}

// Takes a1 from the Kozai mean motion and delta1 = d1 / a1^2. It then forms a0 = a1 (1 - delta/3 -
// delta^2 - 134 delta^3 / 81) and delta0 = d1 / a0^2, and returns n_K / (1 + delta0).
double kozai_to_brouwer_rev_per_day(double d1, double n_kozai_rev_per_day) {
  const double n_kozai = n_kozai_rev_per_day / kRevPerDayPerRadPerMin;
  const double a1 = std::pow(kKe / n_kozai, 2.0 / 3.0);
  double delta = d1 / (a1 * a1);
  const double a0 = a1 * (1.0 - delta * delta - delta * (1.0 / 3.0 + 134.0 * delta * delta / 81.0));
  delta = d1 / (a0 * a0);
  return n_kozai / (1.0 + delta) * kRevPerDayPerRadPerMin;
}

double kozai_to_brouwer_rev_per_day(double ecc, double incl_deg, double n_kozai_rev_per_day) {
  return kozai_to_brouwer_rev_per_day(kozai_brouwer_d1(ecc, incl_deg), n_kozai_rev_per_day);
}

}  // namespace saal::astro

namespace {

// The value every exported function here returns after a reported failure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN, both infinities, zero and negatives all fail this test.
bool positive_finite(double x) { return std::isfinite(x) && x > 0.0; }

// The theory needs a bound orbit and a positive mean motion; the result is checked too because an
// eccentricity close to 1 can drive the correction through zero.
bool check_kozai_brouwer_domain(const char* fn, double ecc, double incl_deg, double n) {
  // e = 1 is excluded because the (1 - e^2)^1.5 denominator in d1 would be zero.
  if (!(std::isfinite(ecc) && ecc >= 0.0 && ecc < 1.0)) {
    saal::fail(fn, "eccentricity ", ecc, " is outside [0, 1)");
    return false;
  }
  // Any finite inclination is accepted; only its cosine enters d1.
  if (!std::isfinite(incl_deg)) {
    saal::fail(fn, "inclination ", incl_deg, " is not finite");
    return false;
  }
  if (!positive_finite(n)) {
    saal::fail(fn, "mean motion ", n, " must be finite and positive");
    return false;
  }
  return true;
}

// Passes through positive finite results; anything else is reported with all three inputs and
// becomes NaN.
double checked_result(const char* fn, double result, double ecc, double incl_deg, double n) {
  if (positive_finite(result)) return result;
  saal::fail(fn, "no positive mean motion for eccentricity ", ecc, ", inclination ", incl_deg,
             " and mean motion ", n);
  return kNaN;
}

}  // namespace

extern "C" SAAL_API double AToN(double semiMajorAxisKm) {
  return saal::value_call(
      "AToN",
      [&]() -> double {
        // Besides rejecting nonpositive input, a very small a can overflow pow(..., -1.5) to
        // infinity; that case is reported next.
        if (!positive_finite(semiMajorAxisKm)) {
          saal::fail("AToN", "semi-major axis ", semiMajorAxisKm, " must be finite and positive");
          return kNaN;
        }
        const double n = saal::astro::mean_motion_rev_per_day(semiMajorAxisKm);
        if (std::isfinite(n)) return n;
        saal::fail("AToN", "semi-major axis ", semiMajorAxisKm, " gives no finite mean motion");
        return kNaN;
      },
      [] { return kNaN; });
}

extern "C" SAAL_API double NToA(double meanMotionRevPerDay) {
  return saal::value_call(
      "NToA",
      [&]() -> double {
        // Zero would divide into infinity and negative values have no real 2/3 power, so both are
        // refused here.
        if (!positive_finite(meanMotionRevPerDay)) {
          saal::fail("NToA", "mean motion ", meanMotionRevPerDay, " must be finite and positive");
          return kNaN;
        }
        const double a = saal::astro::semi_major_axis_km(meanMotionRevPerDay);
        if (std::isfinite(a)) return a;
        saal::fail("NToA", "mean motion ", meanMotionRevPerDay, " gives no finite semi-major axis");
        return kNaN;
      },
      [] { return kNaN; });
}

extern "C" SAAL_API double KozaiToBrouwer(double ecc, double inclDeg, double nKozaiRevPerDay) {
  return saal::value_call(
      "KozaiToBrouwer",
      [&]() -> double {
        // The same domain applies in both directions, so KozaiToBrouwer and BrouwerToKozai accept
        // the same inputs.
        if (!check_kozai_brouwer_domain("KozaiToBrouwer", ecc, inclDeg, nKozaiRevPerDay)) return kNaN;
        const double n = saal::astro::kozai_to_brouwer_rev_per_day(ecc, inclDeg, nKozaiRevPerDay);
        return checked_result("KozaiToBrouwer", n, ecc, inclDeg, nKozaiRevPerDay);
      },
      [] { return kNaN; });
}

extern "C" SAAL_API double BrouwerToKozai(double ecc, double inclDeg, double nBrouwerRevPerDay) {
  return saal::value_call(
      "BrouwerToKozai",
      [&]() -> double {
        if (!check_kozai_brouwer_domain("BrouwerToKozai", ecc, inclDeg, nBrouwerRevPerDay)) return kNaN;
        // Fixed point n_K <- n_K * n_B / KozaiToBrouwer(n_K): the correction is a slowly varying
        // factor, so each step gains about three orders of magnitude.
        // Where the correction is of order one (perigees deep inside the Earth) the iteration
        // stops contracting; such sets get NaN instead of an unconverged number.
        constexpr int kMaxSteps = 20;
        // Limit on the relative change between successive iterates.
        constexpr double kConverged = 1e-16;
        constexpr double kStalled = 1e-14;  // two neighbouring doubles may alternate forever
        // Computed once, because eccentricity and inclination stay fixed while only n_kozai moves.
        const double d1 = saal::astro::kozai_brouwer_d1(ecc, inclDeg);
        // The Brouwer value is the starting guess, since the correction is a factor close to 1.
        double n_kozai = nBrouwerRevPerDay;
        double last_change = 0.0;
        for (int step = 0; step < kMaxSteps; ++step) {
          const double brouwer = saal::astro::kozai_to_brouwer_rev_per_day(d1, n_kozai);
          // When n_kozai already maps to the target, the ratio nBrouwerRevPerDay / brouwer is 1
          // and the value stays put.
          const double next = n_kozai * nBrouwerRevPerDay / brouwer;
          last_change = std::fabs(next - n_kozai) / std::fabs(next);
          n_kozai = next;
          // A non-finite iterate stops the loop. It is left for checked_result to report rather
          // than for the convergence test.
          if (last_change <= kConverged || !std::isfinite(n_kozai)) break;
        }
        // Only finite results get the stall test. The negated comparison also treats a NaN
        // last_change as unconverged.
        if (std::isfinite(n_kozai) && !(last_change <= kStalled)) {
          saal::fail("BrouwerToKozai", "no convergence for eccentricity ", ecc, ", inclination ", inclDeg,
                     " and mean motion ", nBrouwerRevPerDay);
          return kNaN;
        }
        // Catches a converged but nonpositive or non-finite value.
        return checked_result("BrouwerToKozai", n_kozai, ecc, inclDeg, nBrouwerRevPerDay);
      },
      [] { return kNaN; });
}
