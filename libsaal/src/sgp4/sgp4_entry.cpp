#include "sgp4/sgp4_entry.hpp"

#include <numbers>

#include "astro/angles.hpp"
#include "astro/earth_constants.hpp"
#include "common/day_count_constants.hpp"

namespace saal {

sgp4::EpochElements epoch_elements(const TleEntry& tle) {
  using astro::kRadPerDeg;
  constexpr double kRadPerMinPerRevPerDay = 2.0 * std::numbers::pi / kMinutesPerDay;
  const auto slot = [&](int index) { return tle.slot(index); };
  const int type = static_cast<int>(slot(sgp4_slot::kElementSetType));

  sgp4::EpochElements e;
  e.epoch_ds50 = slot(sgp4_slot::kEpoch);
  e.mean_motion = slot(sgp4_slot::kMeanMotion) * kRadPerMinPerRevPerDay;
  // Type 0 carries Kozai's mean motion; types 2 and 4 carry Brouwer's.
  e.mean_motion_is_kozai = type == 0;
  e.eccentricity = slot(sgp4_slot::kEccentricity);
  e.inclination = slot(sgp4_slot::kInclination) * kRadPerDeg;
  e.raan = slot(sgp4_slot::kRaan) * kRadPerDeg;
  e.argument_of_perigee = slot(sgp4_slot::kArgumentOfPerigee) * kRadPerDeg;
  e.mean_anomaly = slot(sgp4_slot::kMeanAnomaly) * kRadPerDeg;
  // Type 4 has no public theory of its own: its ballistic B-term stands in for B* (agom has no
  // effect on the orbit).
  e.bstar = type == 4 ? slot(sgp4_slot::kXpBTerm) / kBTermPerBStar : slot(sgp4_slot::kBStar);
  return e;
}

}  // namespace saal
