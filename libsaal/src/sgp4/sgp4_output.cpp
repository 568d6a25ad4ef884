/*
 * Turns one SGP4 state into the library's output forms. A caller first runs resolve_time to get
 * both minutes since epoch and the UTC day count, then propagates. On a non-zero error code it
 * calls report_sgp4_error; on success it calls fill_output_table. The table holds the time, the
 * TEME position and velocity, the mean elements before periodics, and osculating elements from
 * PosVelToKep.
 */
#include "sgp4/sgp4_output.hpp"

#include <cmath>
#include <numbers>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "common/day_count_constants.hpp"
#include "common/last_error.hpp"
#include "saal/AstroFunc.h"

namespace saal {
namespace {

using astro::kDegPerRad;

// Converts radians to degrees and passes them to wrap_degrees.
double degrees_in_turn(double radians) { return astro::wrap_degrees(radians * kDegPerRad); }

// Keeps the caller's last-error text across a call whose own failures are not this function's:
// a successful propagation leaves the text as it was.
class LastErrorKeeper {
 public:
  // Copies the current last-error text when constructed; restore writes that copy back over
  // anything set since.
  LastErrorKeeper() { copy_text_out(saved_, last_error()); }
  void restore() const { set_last_error(saved_); }

 private:
  char saved_[513];
};

}  // namespace

// The day difference is scaled to minutes; half a day after the epoch gives half of
// kMinutesPerDay.
double minutes_since_epoch(const Sgp4Entry& entry, double ds50) {
  return (ds50 - entry.tle->slot(sgp4_slot::kEpoch)) * kMinutesPerDay;
}

bool resolve_time(std::string_view fn, const Sgp4Entry& entry, int32_t time_type, double t,
                  PropagationTime& time) {
  const double epoch = entry.tle->slot(sgp4_slot::kEpoch);
  // Any type other than kDs50Utc is read as minutes since epoch. Sgp4PropAll rejects other values
  // before calling.
  if (time_type == kDs50Utc) {
    if (!std::isfinite(t)) {
      fail(fn, "ds50 is not finite");
      return false;
    }
    time.ds50 = t;
    time.tsince = minutes_since_epoch(entry, t);
  } else {
    if (!std::isfinite(t)) {
      fail(fn, "minutes since epoch are not finite");
      return false;
    }
    time.tsince = t;
    time.ds50 = epoch + t / kMinutesPerDay;
  }
  // Finite inputs can still overflow, for example a huge day count times kMinutesPerDay, or a huge
  // number of minutes added to the epoch.
  if (!std::isfinite(time.tsince) || !std::isfinite(time.ds50)) {
    fail(fn, "time ", t, " is too far from the epoch ", epoch);
    return false;
  }
  return true;
}

int32_t report_sgp4_error(std::string_view fn, int64_t key, int error, double ds50) {
  // The two limit errors get the shorter text with no numeric code.
  if (error == sgp4::kBeyondIntegrationSpan || error == sgp4::kNotFinite)
    return fail(fn, "key ", key, ": ", sgp4::error_meaning(error), " at ds50 ", ds50);
  return fail(fn, "key ", key, ": SGP4 error ", error, " (", sgp4::error_meaning(error), ") at ds50 ", ds50);
}

void fill_output_table(const sgp4::State& s, PropagationTime time, double out[64]) {
  // Slots the code below does not write stay 0.
  for (int k = 0; k < 64; ++k) out[k] = 0.0;
  out[0] = time.ds50;
  out[1] = time.tsince;
  for (int k = 0; k < 3; ++k) {
    out[2 + k] = s.position[k];
    out[5 + k] = s.velocity[k];
  }

  // Mean elements before the periodic terms; a negative mean inclination is flipped, which turns
  // the node and perigee by half a turn.
  double inclination = s.mean.inclination;
  double raan = s.mean.raan;
  double perigee = s.mean.argument_of_perigee;
  // Flipping the inclination keeps the same orbit plane by turning the node forward by pi and the
  // perigee back by pi.
  if (inclination < 0.0) {
    inclination = -inclination;
    raan += std::numbers::pi;
    perigee -= std::numbers::pi;
  }
  // The mean semi-major axis is in Earth radii and is scaled to km.
  out[15] = s.mean.semi_major_axis * kEarthRadiusKm;
  out[16] = s.mean.eccentricity;
  out[17] = inclination * kDegPerRad;
  out[18] = degrees_in_turn(s.mean.mean_anomaly);
  out[19] = degrees_in_turn(raan);
  out[20] = degrees_in_turn(perigee);
  // rad/min becomes revolutions per day: multiply by minutes per day and divide by 2 pi.
  out[27] = s.mean.mean_motion * kMinutesPerDay / (2.0 * std::numbers::pi);

  // The keeper is made before PosVelToKep. If any osculating element comes out non-finite, the
  // caller's earlier error text is put back.
  const LastErrorKeeper keeper;
  double osculating[6] = {0, 0, 0, 0, 0, 0};
  PosVelToKep(s.position, s.velocity, osculating);
  for (int k = 0; k < 6; ++k) {
    out[21 + k] = osculating[k];
    if (!std::isfinite(osculating[k])) keeper.restore();
  }
}

}  // namespace saal
