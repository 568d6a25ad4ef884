// libsaal takes and gives Keplerian elements as (a, e, i, M, raan, argp); the records keep
// (a, e, i, raan, argp, M). Every call from a record goes through these two functions so the
// reordering lives in one place.
#pragma once

#include <array>

#include "src/elements/keplerian_elements.hpp"

namespace vorantis {

struct SaalKeplerianArray {
  static constexpr std::size_t kSemiMajorAxis = 0;
  static constexpr std::size_t kEccentricity = 1;
  static constexpr std::size_t kInclination = 2;
  static constexpr std::size_t kMeanAnomaly = 3;
  static constexpr std::size_t kRaan = 4;
  static constexpr std::size_t kArgumentOfPerigee = 5;

  std::array<double, 6> slots{};

  double* data() { return slots.data(); }
  const double* data() const { return slots.data(); }
};

inline SaalKeplerianArray to_saal_keplerian_array(const KeplerianElements& e) {
  SaalKeplerianArray array;
  array.slots = {e.semi_major_axis, e.eccentricity, e.inclination, e.mean_anomaly, e.raan, e.argument_of_perigee};
  return array;
}

// Six slots in libsaal's order from `first` on, also where they sit inside a larger output array.
inline KeplerianElements from_saal_keplerian_slots(const double* first) {
  using A = SaalKeplerianArray;
  const double* s = first;
  return KeplerianElements{s[A::kSemiMajorAxis], s[A::kEccentricity],      s[A::kInclination],
                           s[A::kRaan],          s[A::kArgumentOfPerigee], s[A::kMeanAnomaly]};
}

inline KeplerianElements from_saal_keplerian_array(const SaalKeplerianArray& array) {
  return from_saal_keplerian_slots(array.data());
}

}  // namespace vorantis
