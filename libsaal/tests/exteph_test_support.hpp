// Shared helpers of the external-ephemeris tests: last-error text and a two-body reference orbit.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "saal/DllMain.h"
#include "saal_last_error.hpp"

namespace exteph_test {

using saal_test::last_error;

// An elliptical orbit about a point mass, solved independently of the library (Kepler's equation
// by Newton to convergence), evaluated at ds50 t.
struct KeplerOrbit {
  double mu = 398600.8;      // km^3/s^2
  double a = 7200.0;         // km
  double e = 0.05;
  double incl = 0.9;         // rad
  double raan = 0.4;         // rad
  double argp = 1.1;         // rad
  double epoch = 27000.0;    // ds50 of perigee passage

  std::array<double, 6> state(double t) const {
    const double n = std::sqrt(mu / (a * a * a));
    const double m = n * (t - epoch) * 86400.0;
    double ea = m;
    for (int i = 0; i < 50; ++i) {
      const double d = (ea - e * std::sin(ea) - m) / (1.0 - e * std::cos(ea));
      ea -= d;
      if (std::abs(d) < 1e-15) break;
    }
    const double b = a * std::sqrt(1.0 - e * e);
    const double px = a * (std::cos(ea) - e), py = b * std::sin(ea);
    const double edot = n / (1.0 - e * std::cos(ea));
    const double vx = -a * std::sin(ea) * edot, vy = b * std::cos(ea) * edot;
    // Perifocal -> inertial: R3(-raan) R1(-incl) R3(-argp).
    const double co = std::cos(raan), so = std::sin(raan), ci = std::cos(incl), si = std::sin(incl);
    const double cw = std::cos(argp), sw = std::sin(argp);
    const double p[3] = {co * cw - so * sw * ci, so * cw + co * sw * ci, sw * si};
    const double q[3] = {-co * sw - so * cw * ci, -so * sw + co * cw * ci, cw * si};
    std::array<double, 6> s{};
    for (int k = 0; k < 3; ++k) {
      s[k] = px * p[k] + py * q[k];
      s[3 + k] = vx * p[k] + vy * q[k];
    }
    return s;
  }
};

}  // namespace exteph_test
