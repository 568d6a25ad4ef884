#include "exteph/state_interpolation.hpp"

#include <algorithm>

#include "common/day_count_constants.hpp"

namespace saal::exteph {
namespace {

// Newton form of the interpolating polynomial on nodes z[0..n): coefficients in place of c.
// Hermite nodes come in equal pairs; at a pair the first divided difference is the derivative.
void divided_differences(const double* z, std::size_t n, const double* derivative_at_pair, double* c) noexcept {
  for (std::size_t order = 1; order < n; ++order) {
    for (std::size_t i = n - 1; i >= order; --i) {
      if (order == 1 && derivative_at_pair != nullptr && (i % 2) == 1)
        c[i] = derivative_at_pair[i / 2];
      else
        c[i] = (c[i] - c[i - 1]) / (z[i] - z[i - order]);
    }
  }
}

// Value and derivative of the Newton form at x.
void evaluate_newton(const double* z, const double* c, std::size_t n, double x, double& value, double& slope) noexcept {
  double p = c[n - 1];
  double dp = 0.0;
  for (std::size_t i = n - 1; i-- > 0;) {
    dp = dp * (x - z[i]) + p;
    p = p * (x - z[i]) + c[i];
  }
  value = p;
  slope = dp;
}

}  // namespace

// Lagrange (positions only, as in site ephemerides) takes the 8 points around the interval, k-3 .. k+4,
// shifted inside the table at its ends: the positions are smooth and exact, and a one-sided 8-point
// window is still the most accurate there.
//
// Hermite takes the widest window centred on the interval: 8 points (k-3 .. k+4) where three
// intervals lie on each side, 6 points two intervals from an end, and 4 points (never fewer) in the
// first two and last two intervals; always inside the table, so the 4-point window of an end
// interval reaches one point further inland than it can outward. Why not 8 everywhere: SGP4's velocity
// is not quite the derivative of its position (2e-5 km/s in LEO, 8e-5 km/s in GEO), and the
// interpolant honours both. A centred window damps that mismatch; a one-sided degree-15 window
// magnifies it, to 0.3 km in LEO and 0.8 km in GEO at 10-minute steps. The shrinking window keeps the
// end intervals within about five times the interior error (12 m LEO, 25 m GEO at 10 minutes), at the
// cost, for tables whose velocities are exact, of truncation error in those intervals (about 5 m for
// LEO at 10-minute steps, nothing measurable at 1 minute).
Window window_for_interval(std::size_t n, std::size_t k, bool use_velocity) noexcept {
  std::size_t m = std::min(kMaxWindow, n);
  if (use_velocity) {
    const std::size_t intervals_to_end = std::min(k, n - 2 - k);
    m = std::min(m, std::max<std::size_t>(4, 2 * intervals_to_end + 2));
  }
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(m / 2) + 1;
  return {static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(start, 0, static_cast<std::ptrdiff_t>(n - m))), m};
}

void window_polynomial(const double* times, const std::array<double, 6>* states, std::size_t first, std::size_t m,
                       bool use_velocity, WindowPolynomial& out) noexcept {
  // Seconds from the window's middle. Differences of nearby day counts are exact, so the nodes
  // carry no more rounding than the stored times themselves.
  const double t0 = times[first];
  const double half_span = (times[first + m - 1] - t0) * kSecondsPerDay * 0.5;
  out.t0 = t0;
  out.half_span = half_span;

  const std::size_t n = use_velocity ? 2 * m : m;
  out.n = n;
  std::array<double, 2 * kMaxWindow>& z = out.z;
  z.fill(0.0);
  for (std::size_t j = 0; j < m; ++j) {
    const double node = (times[first + j] - t0) * kSecondsPerDay - half_span;
    if (use_velocity) {
      z[2 * j] = node;
      z[2 * j + 1] = node;
    } else {
      z[j] = node;
    }
  }

  for (int axis = 0; axis < 3; ++axis) {
    std::array<double, 2 * kMaxWindow>& c = out.c[axis];
    c.fill(0.0);
    std::array<double, kMaxWindow> slope_at_node{};
    for (std::size_t j = 0; j < m; ++j) {
      const std::array<double, 6>& s = states[first + j];
      if (use_velocity) {
        c[2 * j] = s[axis];
        c[2 * j + 1] = s[axis];
        slope_at_node[j] = s[3 + axis];
      } else {
        c[j] = s[axis];
      }
    }
    divided_differences(z.data(), n, use_velocity ? slope_at_node.data() : nullptr, c.data());
  }
}

void evaluate_window(const WindowPolynomial& poly, double t, double pos[3], double vel[3]) noexcept {
  const double x = (t - poly.t0) * kSecondsPerDay - poly.half_span;
  for (int axis = 0; axis < 3; ++axis)
    evaluate_newton(poly.z.data(), poly.c[axis].data(), poly.n, x, pos[axis], vel[axis]);
}

void interpolate_window(const double* times, const std::array<double, 6>* states, std::size_t first,
                        std::size_t m, bool use_velocity, double t, double pos[3], double vel[3]) noexcept {
  WindowPolynomial poly;
  window_polynomial(times, states, first, m, use_velocity, poly);
  evaluate_window(poly, t, pos, vel);
}

}  // namespace saal::exteph
