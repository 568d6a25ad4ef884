/*
 * Wraps libsaal's external-ephemeris calls for one key, turning each nonzero status into an error
 * value that carries libsaal's last error text. On success, each call returns the values it wrote.
 */
#include "src/ephemeris/ext_eph_calls.hpp"

#include <limits>

#include "saal/ExtEphem.h"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {
namespace {

// Built straight after the failing call, so the text it reads is that call's own.
vb::Error last_error() { return vb::runtime_error(saal_last_error_text()); }

}  // namespace

vb::Result<void> ext_eph_add_point(int64_t key, double ds50_utc, const EphemerisPoint& point) {
  if (ExtEphAddSatEphem(key, ds50_utc, point.position.data(), point.velocity.data(), 0) != 0) return last_error();
  return {};
}

vb::Result<void> ext_eph_add_points(int64_t key, std::span<const double> ds50_utc, std::span<const double> pos_vel) {
  // The count must fit libsaal's int32 parameter, and pos_vel must hold six doubles per time (4
  // times need 24 doubles). Otherwise this expectation fails before libsaal is called.
  vb::expect(ds50_utc.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) &&
                 pos_vel.size() == 6 * ds50_utc.size(),
             "six doubles per point");
  if (ExtEphAddSatEphemBulk(key, static_cast<int32_t>(ds50_utc.size()), ds50_utc.data(), pos_vel.data(), nullptr) != 0)
    return last_error();
  return {};
}

vb::Result<EphemerisPoint> ext_eph_state_at(int64_t key, double ds50_utc) {
  EphemerisPoint point;
  double ds50_out = 0.0;
  int32_t revolution = 0;
  if (ExtEphDs50UTC(key, ds50_utc, &ds50_out, point.position.data(), point.velocity.data(), &revolution) != 0)
    return last_error();
  return point;
}

vb::Result<int32_t> ext_eph_point_count(int64_t key) {
  int32_t count = 0;
  if (ExtEphGetNumPts(key, &count) != 0) return last_error();
  return count;
}

vb::Result<std::pair<double, double>> ext_eph_start_end(int64_t key) {
  double start = 0.0, end = 0.0;
  if (ExtEphStartEndTime(key, &start, &end) != 0) return last_error();
  return std::pair{start, end};
}

}  // namespace vorantis
