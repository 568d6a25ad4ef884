// Interpolation of a time-ordered state table: Hermite through positions and velocities, or
// Lagrange through positions alone when the table has no velocities. Allocation-free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace saal::exteph {

// Most points a window holds.
inline constexpr std::size_t kMaxWindow = 8;

// The points an interpolation reads: `size` consecutive points starting at `first`.
struct Window {
  std::size_t first = 0;
  std::size_t size = 0;
};

// Window for a time in the interval [t_k, t_k+1] of an n-point table (n >= 2, k <= n - 2).
Window window_for_interval(std::size_t n, std::size_t k, bool use_velocity) noexcept;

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
