// SGP4 initialisation: Brouwer mean motion, the secular rates of J2 and J4, the drag coefficients
// of the atmosphere's power-law density, and the deep-space set-up for long periods.
#include <cmath>
#include <numbers>

#include "sgp4/deep_space.hpp"
#include "sgp4/sgp4_constants.hpp"
#include "sgp4/sgp4_record.hpp"

namespace saal::sgp4 {
namespace {

// Greenwich mean sidereal angle (IAU 1982) at a UT1 Julian date, in [0, 2 pi).
double greenwich_angle(double jd_ut1) {
  // tut1 counts Julian centuries of 36525 days from the reference date 2451545.0; the polynomial
  // gives the angle in seconds of time.
  const double tut1 = (jd_ut1 - 2451545.0) / 36525.0;
  double seconds = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                   (876600.0 * 3600.0 + 8640184.812866) * tut1 + 67310.54841;
  // There are 240 seconds of time per degree (86400 s over 360 degrees), so dividing by 240 gives
  // degrees, which the pi/180 factor turns into radians. fmod can return a negative value, which
  // the next line lifts into [0, 2 pi).
  double angle = std::fmod(seconds * (std::numbers::pi / 180.0) / 240.0, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  return angle;
}

// Brouwer mean motion from the Kozai one: removes the J2 part that the Kozai value folds in.
double brouwer_mean_motion(double n_kozai, double cosio2, double omeosq) {
  const double rteosq = std::sqrt(omeosq);
  // Kepler's third law in Earth radii: a = (xke / n)^(2/3), taken first with the Kozai motion as a
  // starting guess.
  const double ak = std::pow(kXke / n_kozai, kTwoThirds);
  const double d1 = 0.75 * kJ2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
  // Makes one refinement: del is worked out from ak, corrected into adel, then del is worked out
  // again from adel before the motion is divided by 1 + del.
  double del = d1 / (ak * ak);
  const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
  del = d1 / (adel * adel);
  return n_kozai / (1.0 + del);
}

}  // namespace

Record initialise(const EpochElements& in, Branch branch) {
  Record r;
  r.epoch_ds50 = in.epoch_ds50;
  r.ecco = in.eccentricity;
  r.inclo = in.inclination;
  r.nodeo = in.raan;
  r.argpo = in.argument_of_perigee;
  r.mo = in.mean_anomaly;
  r.bstar = in.bstar;

  const double eccsq = r.ecco * r.ecco;
  const double omeosq = 1.0 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(r.inclo);
  const double cosio2 = cosio * cosio;
  const double sinio = std::sin(r.inclo);

  // When the input motion is already Brouwer's, it is used as given and the un-Kozai step is
  // skipped.
  r.no = in.mean_motion_is_kozai ? brouwer_mean_motion(in.mean_motion, cosio2, omeosq) : in.mean_motion;
  const double ao = std::pow(kXke / r.no, kTwoThirds);
  const double po = ao * omeosq;
  const double con42 = 1.0 - 5.0 * cosio2;
  // -(1 - 5c^2) - 2c^2 reduces to 3cos^2 i - 1; for an equatorial orbit it is 2.
  r.con41 = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1.0 - r.ecco);
  // gsto needs a Julian date, so the ds50 epoch is shifted by kJulianDateOfDs50Zero.
  r.gsto = greenwich_angle(r.epoch_ds50 + kJulianDateOfDs50Zero);

  // Perigee below 220 km: the drag model keeps only its first-order terms.
  r.simplified_drag = rp < 220.0 / kRadiusKm + 1.0;

  // Density parameter s and (q0 - s)^4 of the power-law atmosphere, lowered for low perigees.
  const double ss = 78.0 / kRadiusKm + 1.0;
  // s is set 78 km above the surface and q0 at 120 km, both in Earth radii; qzms2t is the fourth
  // power of their 42 km gap.
  const double qzms2t = std::pow((120.0 - 78.0) / kRadiusKm, 4.0);
  double sfour = ss;
  double qzms24 = qzms2t;
  // rp is measured from the Earth's centre in Earth radii, so subtracting 1 and scaling gives the
  // perigee height in km.
  const double perigee_km = (rp - 1.0) * kRadiusKm;
  // Lower perigees move s down. For example, a 120 km perigee gives sfour = 42 km and qzms24 =
  // ((120 - 42) / R)^4. Below 98 km, s is held at 20 km. sfour is then turned back into radii from
  // the centre.
  if (perigee_km < 156.0) {
    sfour = perigee_km - 78.0;
    if (perigee_km < 98.0) sfour = 20.0;
    qzms24 = std::pow((120.0 - sfour) / kRadiusKm, 4.0);
    sfour = sfour / kRadiusKm + 1.0;
  }
  const double pinvsq = 1.0 / posq;

  const double tsi = 1.0 / (ao - sfour);
  r.eta = ao * r.ecco * tsi;
  const double etasq = r.eta * r.eta;
  const double eeta = r.ecco * r.eta;
  // Taking the absolute value keeps pow(psisq, 3.5) real if eta reaches 1 or more.
  const double psisq = std::fabs(1.0 - etasq);
  const double coef = qzms24 * std::pow(tsi, 4.0);
  const double coef1 = coef / std::pow(psisq, 3.5);
  const double cc2 = coef1 * r.no *
                     (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                      0.375 * kJ2 * tsi / psisq * r.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
  r.cc1 = r.bstar * cc2;
  double cc3 = 0.0;
  // cc3 divides by the eccentricity, so near-circular orbits keep it at 0; this also makes omgcof
  // 0.
  if (r.ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * kJ3OverJ2 * r.no * sinio / r.ecco;
  r.x1mth2 = 1.0 - cosio2;
  r.cc4 = 2.0 * r.no * coef1 * ao * omeosq *
          (r.eta * (2.0 + 0.5 * etasq) + r.ecco * (0.5 + 2.0 * etasq) -
           kJ2 * tsi / (ao * psisq) *
               (-3.0 * r.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                0.75 * r.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * r.argpo)));
  r.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

  // Secular rates of the mean anomaly, perigee and node from J2 (to second order) and J4.
  const double cosio4 = cosio2 * cosio2;
  const double temp1 = 1.5 * kJ2 * pinvsq * r.no;
  const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
  const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * r.no;
  r.mdot = r.no + 0.5 * temp1 * rteosq * r.con41 + 0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
  r.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
              temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
  const double xhdot1 = -temp1 * cosio;
  r.nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
  r.omgcof = r.bstar * cc3 * std::cos(r.argpo);
  r.xmcof = 0.0;
  // xmcof divides by eeta = ecco * eta, so it uses the same 1e-4 guard and stays 0 below it.
  if (r.ecco > 1.0e-4) r.xmcof = -kTwoThirds * coef * r.bstar / eeta;
  r.nodecf = 3.5 * omeosq * xhdot1 * r.cc1;
  r.t2cof = 1.5 * r.cc1;

  // Long-period J3 coefficients; 1 + cos i vanishes for retrograde equatorial orbits.
  constexpr double kSmallDivisor = 1.5e-12;
  // For cos i = -1, 1 + cos i is 0, so the divisor becomes 1.5e-12 and xlcof stays finite.
  const double one_plus_cosio = std::fabs(cosio + 1.0) > kSmallDivisor ? 1.0 + cosio : kSmallDivisor;
  r.xlcof = -0.25 * kJ3OverJ2 * sinio * (3.0 + 5.0 * cosio) / one_plus_cosio;
  r.aycof = -0.5 * kJ3OverJ2 * sinio;
  const double delmotemp = 1.0 + r.eta * std::cos(r.mo);
  // delmo is the epoch value of (1 + eta cos M)^3. The propagation subtracts it so that the drag
  // term on the mean anomaly is 0 at t = 0.
  r.delmo = delmotemp * delmotemp * delmotemp;
  // sinmao plays the same role for the cc5 eccentricity term: sin(M) - sinmao vanishes at epoch.
  r.sinmao = std::sin(r.mo);
  r.x7thm1 = 7.0 * cosio2 - 1.0;

  // The period in minutes is 2 pi / no; 225 minutes matches no of about 0.0279 rad/min. Deep space
  // forces simplified_drag before the block below, so the higher drag terms are skipped.
  if (branch == Branch::ByPeriod && kTwoPi / r.no >= 225.0) {
    r.deep_space = true;
    r.simplified_drag = true;
    deep_space::initialise(r);
  }

  // On the simplified path, d2 through t5cof stay 0, and secular_elements does not read them.
  if (!r.simplified_drag) {
    const double cc1sq = r.cc1 * r.cc1;
    r.d2 = 4.0 * ao * tsi * cc1sq;
    const double temp = r.d2 * tsi * r.cc1 / 3.0;
    r.d3 = (17.0 * ao + sfour) * temp;
    r.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * r.cc1;
    r.t3cof = r.d2 + 2.0 * cc1sq;
    r.t4cof = 0.25 * (3.0 * r.d3 + r.cc1 * (12.0 * r.d2 + 10.0 * cc1sq));
    r.t5cof = 0.2 * (3.0 * r.d4 + 12.0 * r.cc1 * r.d3 + 6.0 * r.d2 * r.d2 + 15.0 * cc1sq * (2.0 * r.d2 + cc1sq));
  }
  r.sin_inclo = std::sin(r.inclo);
  r.cos_inclo = std::cos(r.inclo);
  // am_factor uses the same expression as ao, so it holds the same value.
  r.am_factor = std::pow(kXke / r.no, kTwoThirds);
  return r;
}

}  // namespace saal::sgp4
