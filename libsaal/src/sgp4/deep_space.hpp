// SDP4's deep-space terms: the lunar and solar perturbations and the 12-hour and 24-hour
// geopotential resonances, for orbits with periods of 225 minutes and more.
#pragma once

#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4::deep_space {

// Mean motions of the Sun and Moon (rad/min) and their orbits' eccentricities.
inline constexpr double kZns = 1.19459e-5;
inline constexpr double kZes = 0.01675;
inline constexpr double kZnl = 1.5835218e-4;
inline constexpr double kZel = 0.05490;

// Rates of the resonance integrator's variables (mean longitude xli and mean motion xni).
struct ResonanceRates {
  double xldot = 0, xndt = 0, xnddt = 0;
};

// Where a walk of the resonance integration stands: minutes since epoch of the step reached
// (a whole number of steps), the mean longitude's change since epoch and the mean motion there,
// and the rates at that step.
struct ResonanceIntegrator {
  double atime = 0, dli = 0, xni = 0;
  ResonanceRates rates;
};

// The walk's start: the record's state at epoch.
ResonanceIntegrator resonance_at_epoch(const Record& record) noexcept;

// Makes record.deep_terms from the record's epoch elements and near-Earth rates
// (no, ecco, inclo, nodeo, argpo, mo, mdot, argpdot, nodedot, gsto must be set).
void initialise(Record& record);

// Mean elements at tsince: the lunar-solar secular rates and, for resonant orbits, the integration
// of the resonance from epoch. em, inclm, argpm, nodem, mm arrive with the near-Earth secular values
// and leave updated; nm leaves as the mean motion. Returns kOk or kBeyondIntegrationSpan.
// `carried`, when given, is where an earlier call of the same record left the integration: it is
// resumed when it lies on the way from epoch to tsince (restarted otherwise) and left at the step
// reached, so times taken in order from epoch outwards cost one walk in all, with results equal
// to a walk from epoch.
int secular(const Record& record, double tsince, double& em, double& inclm, double& argpm, double& nodem,
            double& mm, double& nm, ResonanceIntegrator* carried = nullptr) noexcept;

// Adds the lunar-solar long-period terms at tsince to the elements.
void add_periodics(const LunarSolarPeriodics& p, double tsince, double& ep, double& inclp, double& nodep,
                   double& argpp, double& mp) noexcept;

}  // namespace saal::sgp4::deep_space
