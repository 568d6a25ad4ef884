// What a TLE shows: its stored values, the derived force terms and the two-body state of its
// mean elements.
#pragma once

#include <optional>
#include <string>

#include "src/elements/cartesian_state.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

inline double tle_inclination(const TLE& t) { return t.keplerian_state.elements.inclination; }
inline double tle_raan(const TLE& t) { return t.keplerian_state.elements.raan; }
inline double tle_eccentricity(const TLE& t) { return t.keplerian_state.elements.eccentricity; }
inline double tle_argument_of_perigee(const TLE& t) { return t.keplerian_state.elements.argument_of_perigee; }
inline double tle_mean_anomaly(const TLE& t) { return t.keplerian_state.elements.mean_anomaly; }
inline std::optional<std::string> tle_name(const TLE& t) { return t.name; }
inline KeplerianType tle_type(const TLE& t) { return t.keplerian_state.keplerian_type; }
inline double tle_mean_motion_dot(const TLE& t) { return t.force_properties.mean_motion_dot; }
inline double tle_mean_motion_dot_dot(const TLE& t) { return t.force_properties.mean_motion_dot_dot; }
inline Epoch tle_epoch(const TLE& t) { return t.keplerian_state.epoch; }
inline Classification tle_classification(const TLE& t) { return t.classification; }
inline std::string tle_designator(const TLE& t) { return t.designator; }
inline int32_t tle_norad_id(const TLE& t) { return t.norad_id; }
inline std::string tle_id(const TLE& t) { return t.id; }

double tle_b_star_of(const TLE& tle);
double tle_b_term_of(const TLE& tle);
double tle_agom_of(const TLE& tle);
double tle_mean_motion_of(const TLE& tle);

// KepToPosVel of the stored mean elements as they are (no propagation), with the TLE's epoch and
// frame.
CartesianState tle_cartesian_state(const TLE& tle);

}  // namespace vorantis
