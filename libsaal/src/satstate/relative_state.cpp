#include "satstate/relative_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace saal::satstate {
namespace {

struct Vec {
  double x, y, z;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec scaled(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(Vec a) { return std::sqrt(dot(a, a)); }

Vec position(const double s[6]) { return {s[0], s[1], s[2]}; }
Vec velocity(const double s[6]) { return {s[3], s[4], s[5]}; }

// Angle between two vectors in degrees, in [0, 180]; 0 when either is zero. From the sine and the
// cosine together: the arc cosine alone loses most digits of the small angles between two nearly
// equal orbit planes, which is where residuals live.
double angle_deg(Vec a, Vec b) {
  if (norm(a) == 0.0 || norm(b) == 0.0) return 0.0;
  return std::atan2(norm(cross(a, b)), dot(a, b)) * (180.0 / std::numbers::pi);
}

}  // namespace

bool compare_states(const double state1[6], const double state2[6], double out[kSlots]) noexcept {
  std::fill(out, out + kSlots, 0.0);
  const Vec r1 = position(state1), v1 = velocity(state1);
  const Vec r2 = position(state2), v2 = velocity(state2);
  const Vec dr = r2 - r1;
  const Vec dv = v2 - v1;
  const Vec h1 = cross(r1, v1);
  const Vec h2 = cross(r2, v2);

  // Frame-free slots first: they stay meaningful when state 1 has no frame.
  out[0] = norm(dr);
  out[5] = norm(dv);
  out[10] = norm(r2) - norm(r1);
  out[11] = norm(h2) - norm(h1);

  const double r1_norm = norm(r1);
  const double v1_norm = norm(v1);
  const double h1_norm = norm(h1);
  if (r1_norm == 0.0 || v1_norm == 0.0 || h1_norm == 0.0) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int slot : {1, 2, 3, 4, 6, 7, 8, 9}) out[slot] = nan;
    return false;
  }

  const Vec radial = scaled(r1, 1.0 / r1_norm);
  const Vec cross_track = scaled(h1, 1.0 / h1_norm);
  const Vec in_track = cross(cross_track, radial);

  out[2] = dot(dr, radial);
  out[3] = dot(dr, in_track);
  out[4] = dot(dr, cross_track);
  out[1] = out[3] / v1_norm;
  out[6] = dot(dv, radial);
  out[7] = dot(dv, in_track);
  out[8] = dot(dv, cross_track);
  out[9] = angle_deg(h1, h2);
  return true;
}

}  // namespace saal::satstate
