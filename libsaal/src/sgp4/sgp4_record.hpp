// The SGP4/SDP4 model as pure maths: a record initialised once from mean elements, and a
// propagation that reads it and nothing else. No store, no C API, no mutable state, so one record
// can be propagated from many threads at once and the maths can be tested alone. Propagation does
// not allocate; initialisation allocates the deep-space terms of the records that use them.
#pragma once

#include <memory>

namespace saal::sgp4 {

// Mean elements at epoch, in SGP4's own units (radians, radians per minute, 1/Earth radius).
struct EpochElements {
  double epoch_ds50 = 0.0;           // days since 1950 Jan 0.0; only the deep-space branch reads it
  double mean_motion = 0.0;          // rad/min
  bool mean_motion_is_kozai = true;  // false: already Brouwer's, the un-Kozai step is skipped
  double eccentricity = 0.0;
  double inclination = 0.0;
  double raan = 0.0;
  double argument_of_perigee = 0.0;
  double mean_anomaly = 0.0;
  double bstar = 0.0;
};

enum class Branch {
  ByPeriod,       // deep space for periods of 225 minutes and more
  NearEarthOnly,  // never the deep-space terms, whatever the period
};

// Resonance of a deep-space orbit with the Earth's rotation.
enum class Resonance { None = 0, OneDay = 1, HalfDay = 2 };

// Everything the lunar-solar periodics need: coefficients fixed at epoch.
struct LunarSolarPeriodics {
  double zmol = 0, zmos = 0;
  double se2 = 0, se3 = 0, si2 = 0, si3 = 0, sl2 = 0, sl3 = 0, sl4 = 0, sgh2 = 0, sgh3 = 0, sgh4 = 0,
         sh2 = 0, sh3 = 0;
  double ee2 = 0, e3 = 0, xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0, xgh2 = 0, xgh3 = 0, xgh4 = 0,
         xh2 = 0, xh3 = 0;
};

// Deep-space secular rates and the resonance integrator's constants.
struct DeepSpaceSecular {
  double dedt = 0, didt = 0, dmdt = 0, dnodt = 0, domdt = 0;
  Resonance resonance = Resonance::None;
  double del1 = 0, del2 = 0, del3 = 0;  // one-day resonance
  double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0, d4422 = 0, d5220 = 0, d5232 = 0,
         d5421 = 0, d5433 = 0;          // half-day resonance
  double xfact = 0, xlamo = 0;
};

// The deep-space terms fixed at epoch, kept apart so that near-Earth records do not carry them.
struct DeepSpaceTerms {
  LunarSolarPeriodics periodics;
  DeepSpaceSecular secular;
};

struct Record {
  // Mean elements at epoch (Brouwer mean motion).
  double epoch_ds50 = 0;
  double no = 0, ecco = 0, inclo = 0, nodeo = 0, argpo = 0, mo = 0, bstar = 0;
  bool deep_space = false;
  bool simplified_drag = false;  // perigee below 220 km, or deep space: no higher drag terms

  // Near-Earth secular and drag coefficients.
  double aycof = 0, con41 = 0, cc1 = 0, cc4 = 0, cc5 = 0, d2 = 0, d3 = 0, d4 = 0, delmo = 0, eta = 0;
  double argpdot = 0, omgcof = 0, sinmao = 0, t2cof = 0, t3cof = 0, t4cof = 0, t5cof = 0;
  double x1mth2 = 0, x7thm1 = 0, mdot = 0, nodedot = 0, xlcof = 0, xmcof = 0, nodecf = 0;

  double gsto = 0;  // Greenwich angle at epoch, rad

  // What the near-Earth vector pass would otherwise work out per set and call, with the same libm
  // calls: sin and cos of inclo, and (xke / no)^(2/3).
  double sin_inclo = 0, cos_inclo = 0, am_factor = 0;
  std::shared_ptr<const DeepSpaceTerms> deep_terms;  // present on the deep-space branch only
};

// SGP4 error codes; 0 is success. 5 is not used by the model.
enum Error : int {
  kOk = 0,
  kMeanEccentricity = 1,       // mean eccentricity outside [-0.001, 1)
  kMeanMotion = 2,             // mean motion not positive
  kPerturbedEccentricity = 3,  // eccentricity after the lunar-solar periodics outside [0, 1]
  kSemiLatusRectum = 4,        // semi-latus rectum negative
  kDecayed = 6,                // radius below one Earth radius
  // Beyond the published codes:
  kBeyondIntegrationSpan = 7,  // resonance integration asked for more than kMaxResonanceMinutes
  kNotFinite = 8,              // the state overflowed (times far beyond any physical span)
};

// The resonance integration walks from epoch in 720-minute steps on every call; this bounds the
// work of one call (about 190 years).
inline constexpr double kMaxResonanceMinutes = 1.0e8;

// The mean elements after the secular, drag and deep-space updates, before any periodic term.
struct MeanState {
  double semi_major_axis = 0;  // Earth radii
  double eccentricity = 0;     // before the 1e-6 floor the short-period terms need
  double inclination = 0;
  double raan = 0;
  double argument_of_perigee = 0;
  double mean_anomaly = 0;
  double mean_motion = 0;      // rad/min, Brouwer
};

struct State {
  int error = kOk;
  double position[3] = {0, 0, 0};  // km, TEME
  double velocity[3] = {0, 0, 0};  // km/s, TEME
  MeanState mean;                  // filled once the mean elements exist (also for errors 3, 4, 6)
};

Record initialise(const EpochElements& elements, Branch branch = Branch::ByPeriod);

// tsince: minutes since epoch.
State propagate(const Record& record, double tsince) noexcept;

// Text for an error code, for messages.
const char* error_meaning(int error) noexcept;

}  // namespace saal::sgp4
