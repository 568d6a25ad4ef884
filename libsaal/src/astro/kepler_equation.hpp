// Kepler's equation, elliptic and hyperbolic, solved by bounded Newton iterations.
#pragma once

namespace saal::astro {

// E - e sin E = M for 0 <= e < 1; M in radians, any finite value; E in (-pi, pi].
double eccentric_anomaly(double mean_anomaly_rad, double ecc);

// e sinh H - H = M for e > 1; M in radians. Not finite when the solution overflows.
double hyperbolic_anomaly(double mean_anomaly_rad, double ecc);

}  // namespace saal::astro
