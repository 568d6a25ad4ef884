// SDP4's deep-space terms: the lunar and solar perturbations and the 12-hour and 24-hour
// geopotential resonances, for orbits with periods of 225 minutes and more.
#pragma once

#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4::deep_space {

// Fills record.periodics and record.secular from the record's epoch elements and near-Earth rates
// (no, ecco, inclo, nodeo, argpo, mo, mdot, argpdot, nodedot, gsto must be set).
void initialise(Record& record) noexcept;

// Mean elements at tsince: the lunar-solar secular rates and, for resonant orbits, the integration
// of the resonance from epoch (restarted on every call, locals only). em, inclm, argpm, nodem, mm
// arrive with the near-Earth secular values and leave updated; nm leaves as the mean motion.
// Returns kOk or kBeyondIntegrationSpan.
int secular(const Record& record, double tsince, double& em, double& inclm, double& argpm, double& nodem,
            double& mm, double& nm) noexcept;

// Adds the lunar-solar long-period terms at tsince to the elements.
void add_periodics(const LunarSolarPeriodics& p, double tsince, double& ep, double& inclp, double& nodep,
                   double& argpp, double& mp) noexcept;

}  // namespace saal::sgp4::deep_space
