#include "astro/kepler_equation.hpp"

#include <algorithm>
#include <cmath>

#include "astro/angles.hpp"

namespace saal::astro {

double eccentric_anomaly(double mean_anomaly_rad, double ecc) {
  // Work on |M| in [0, pi]: there E - e sin E is convex, so Newton from pi (used for high
  // eccentricities, where M + e sin M can overshoot badly) descends monotonically onto the root.
  double m = std::remainder(mean_anomaly_rad, kTwoPi);
  const double sign = m < 0.0 ? -1.0 : 1.0;
  m = std::fabs(m);
  double e_anom = ecc > 0.8 ? kPi : m + ecc * std::sin(m);
  constexpr int kMaxSteps = 50;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double delta = (e_anom - ecc * std::sin(e_anom) - m) / (1.0 - ecc * std::cos(e_anom));
    e_anom -= delta;
    if (std::fabs(delta) <= 1e-15) break;
  }
  return sign * e_anom;
}

double hyperbolic_anomaly(double mean_anomaly_rad, double ecc) {
  // For H > 0, e sinh H - H is convex and bounded below by both (e - 1) sinh H and e H^3 / 6, so
  // either bound solved for M lies above the root, and Newton from the smaller one descends
  // monotonically; the cube-root start keeps the count low when e is close to 1.
  const double m = std::fabs(mean_anomaly_rad);
  const double sign = mean_anomaly_rad < 0.0 ? -1.0 : 1.0;
  double h = std::min(std::asinh(m / (ecc - 1.0)), std::cbrt(6.0 * m / ecc));
  constexpr int kMaxSteps = 50;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double delta = (ecc * std::sinh(h) - h - m) / (ecc * std::cosh(h) - 1.0);
    if (!std::isfinite(delta)) return std::nan("");
    h -= delta;
    if (std::fabs(delta) <= 1e-15 * std::max(1.0, h)) break;
  }
  return sign * h;
}

}  // namespace saal::astro
