#include "src/time/epoch_conversions.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "saal/TimeFunc.h"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/time/time_span_units.hpp"

namespace vorantis {
namespace {

constexpr double kTtMinusTaiDays = 32.184 / kSecondsPerDay;

// Bounded: away from leap seconds the offsets change by milliseconds per day, so each step gains
// about eight digits and two or three steps reach a fixed point.
constexpr int kMaxInversionSteps = 8;

// A libsaal result, or nothing when libsaal failed (NaN for a finite argument).
std::optional<double> checked(double value) {
  if (std::isnan(value)) return std::nullopt;
  return value;
}

// The TAI count whose UT1 is `ut1`. UT1 - TAI has no jumps, so the fixed point always exists.
std::optional<double> tai_of_ut1(double ut1) {
  double tai = ut1;
  for (int step = 0; step < kMaxInversionSteps; ++step) {
    const std::optional<double> mapped = checked(TAIToUT1(tai));
    if (!mapped) return std::nullopt;
    const double next = tai + (ut1 - *mapped);
    if (next == tai) break;
    tai = next;
  }
  return tai;
}

// The UTC count whose UT1 is `ut1`. UT1 - UTC jumps by a second at a leap second, so the UT1
// instants of an inserted second have no UTC count; like TAIToUTC, they give the step's instant
// (0h UTC of the leap date), which the iteration finds by swinging across it.
std::optional<double> utc_of_ut1(double ut1) {
  double previous = ut1;
  double utc = ut1;
  for (int step = 0; step < kMaxInversionSteps; ++step) {
    const std::optional<double> mapped = checked(UTCToUT1(utc));
    if (!mapped) return std::nullopt;
    const double next = utc + (ut1 - *mapped);
    if (next == utc) return utc;
    previous = utc;
    utc = next;
  }
  const double step_instant = std::floor(std::fmax(previous, utc));
  if (step_instant > std::fmin(previous, utc)) return step_instant;
  return utc;
}

std::optional<double> convert_count(double t, TimeSystem source, TimeSystem target) {
  switch (source) {
    case TimeSystem::UTC:
      if (target == TimeSystem::TAI) return checked(UTCToTAI(t));
      if (target == TimeSystem::UT1) return checked(UTCToUT1(t));
      return checked(UTCToET(t));
    case TimeSystem::TAI:
      if (target == TimeSystem::UTC) return checked(TAIToUTC(t));
      if (target == TimeSystem::UT1) return checked(TAIToUT1(t));
      return t + kTtMinusTaiDays;
    case TimeSystem::TT: {
      const double tai = t - kTtMinusTaiDays;
      if (target == TimeSystem::UTC) return checked(TAIToUTC(tai));
      if (target == TimeSystem::UT1) return checked(TAIToUT1(tai));
      return tai;
    }
    case TimeSystem::UT1:
      if (target == TimeSystem::UTC) return utc_of_ut1(t);
      if (const std::optional<double> tai = tai_of_ut1(t)) {
        if (target == TimeSystem::TAI) return tai;
        return *tai + kTtMinusTaiDays;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// Callers that cannot report an error value end the call with the conversion text itself.
Epoch converted_or_abort(const Epoch& epoch, TimeSystem target) {
  vb::Result<Epoch> converted = epoch_to_system(epoch, target);
  if (!converted.ok()) vb::abort(converted.error().message);
  return converted.value();
}

}  // namespace

vb::Result<Epoch> epoch_to_system(const Epoch& epoch, TimeSystem target) {
  const double t = epoch.days_since_1950;
  if (epoch.time_system == target || !std::isfinite(t)) return Epoch{t, target};
  if (const std::optional<double> converted = convert_count(t, epoch.time_system, target))
    return Epoch{*converted, target};
  return vb::runtime_error(std::string(time_system_name(epoch.time_system)) + " to " +
                           std::string(time_system_name(target)) + " conversion failed: " + saal_last_error_text());
}

vb::Result<double> epoch_utc_days(const Epoch& epoch) {
  if (epoch.time_system == TimeSystem::UTC) return epoch.days_since_1950;
  vb::Result<Epoch> utc = epoch_to_system(epoch, TimeSystem::UTC);
  if (!utc.ok()) return std::move(utc).error();
  return utc.value().days_since_1950;
}

double epoch_fk4_greenwich_angle(const Epoch& epoch) {
  return ThetaGrnwchFK4(converted_or_abort(epoch, TimeSystem::UT1).days_since_1950);
}

double epoch_fk5_greenwich_angle(const Epoch& epoch) {
  return ThetaGrnwchFK5(converted_or_abort(epoch, TimeSystem::UT1).days_since_1950);
}

TimeSpan epoch_difference(const Epoch& left, const Epoch& right) {
  const Epoch converted = converted_or_abort(right, left.time_system);
  return TimeSpan{left.days_since_1950 - converted.days_since_1950};
}

}  // namespace vorantis
