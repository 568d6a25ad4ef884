// Thin wrappers around the external-ephemeris calls that several operations share. Day counts are
// UTC; a failure comes back as an error value holding libsaal's text, and each caller decides what
// it becomes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// Position (km) and velocity (km/s) of one ephemeris point.
struct EphemerisPoint {
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
};

vb::Result<void> ext_eph_add_point(int64_t key, double ds50_utc, const EphemerisPoint& point);
// A run of points in one call (six doubles per time in pos_vel), all or none.
vb::Result<void> ext_eph_add_points(int64_t key, std::span<const double> ds50_utc, std::span<const double> pos_vel);
// The interpolated state; the day count and revolution number libsaal writes back are dropped.
vb::Result<EphemerisPoint> ext_eph_state_at(int64_t key, double ds50_utc);
vb::Result<int32_t> ext_eph_point_count(int64_t key);
// The first and last day counts of the stored points.
vb::Result<std::pair<double, double>> ext_eph_start_end(int64_t key);

}  // namespace vorantis
