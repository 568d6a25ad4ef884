// The closest approach of two ephemerides over the span of the first.
#pragma once

#include <optional>

#include "binding/vb/outcome.hpp"
#include "src/elements/ephemeris/ephemeris.hpp"
#include "src/events/close_approach.hpp"

namespace vorantis {

// Ten minutes in days, formed as 10 x the one-minute constant (the bits the screening uses).
inline constexpr double kCloseApproachStep = 10 * 0.0006944444444444445;

// Scans A's span in ten-minute steps and refines every minimum of the distance between the two,
// the ends of the span included. The closest one is reported when the threshold exceeds its
// distance: {A's id, B's id, its UTC epoch, distance}. Absent when no state pair was found or
// none is close enough. A span the ten-minute steps cannot cross (sampling_point_count) is a ValueError. Reads
// libsaal only; safe on pool workers, also with other searches reading the same ephemerides. A
// failure to read A's span is an internal abort.
vb::Result<std::optional<CloseApproach>> ephemeris_get_close_approach(const Ephemeris& a, const Ephemeris& b,
                                                          double distance_threshold);

}  // namespace vorantis
