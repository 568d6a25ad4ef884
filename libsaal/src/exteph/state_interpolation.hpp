// Interpolation of a time-ordered state table: Hermite through positions and velocities, or
// Lagrange through positions alone when the table has no velocities. Allocation-free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace saal::exteph {

// Most points a window holds.
inline constexpr std::size_t kMaxWindow = 8;

// First index of the m-point window used for time t over times[0..n) (n >= 2), following the
// rule "k = last index with t_k <= t, clamped to [0, n-2]; start = clamp(k - m/2 + 1, 0, n - m)".
std::size_t window_start(const double* times, std::size_t n, double t) noexcept;

// The Newton form of the polynomial through one window, ready to be evaluated at any time: the
// same coefficients whatever the time, so a caller evaluating one window many times (a search
// refining a minimum) can keep it.
struct WindowPolynomial {
  std::array<double, 2 * kMaxWindow> z{};        // nodes, seconds from the window's middle
  std::array<std::array<double, 2 * kMaxWindow>, 3> c{};  // per axis
  std::size_t n = 0;
  double t0 = 0.0;         // the window's first time (days)
  double half_span = 0.0;  // seconds
};

// The polynomial through the m points starting at `first` (see interpolate_window).
void window_polynomial(const double* times, const std::array<double, 6>* states, std::size_t first, std::size_t m,
                       bool use_velocity, WindowPolynomial& out) noexcept;

// Position and velocity of the polynomial at t (days).
void evaluate_window(const WindowPolynomial& poly, double t, double pos[3], double vel[3]) noexcept;

// Polynomial through the m points starting at `first`, evaluated at t (days). With use_velocity
// the Hermite polynomial of degree 2m-1 matches positions and velocities; otherwise the Lagrange
// polynomial of degree m-1 matches positions. Velocity is the derivative in km/s.
void interpolate_window(const double* times, const std::array<double, 6>* states, std::size_t first,
                        std::size_t m, bool use_velocity, double t, double pos[3], double vel[3]) noexcept;

}  // namespace saal::exteph
