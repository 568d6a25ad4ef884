/*
 * Forwards raw numbers to libsaal's coordinate routines and hands back what libsaal writes. Each
 * routine writes into zero-filled local outputs, which are then returned as a vector or pair. Only
 * the two right-ascension rotations check a status: both pass through one helper that turns a
 * nonzero return into an error built from libsaal's last-error text. The other wrappers ignore any
 * status libsaal returns.
 */
#include "src/saal/astro_func_interface/astro_func_interface.hpp"

#include "saal/AstroFunc.h"
#include "src/exceptions/saal_error.hpp"

namespace vorantis {
namespace {

// The number of nutation terms libsaal's rotations take; it has only the full series.
constexpr int32_t kNutationTerms = 106;

using RaDecRotation = int32_t (*)(int32_t, int32_t, double, double, double, double*, double*);

// Shared by both rotation directions. The caller picks libsaal's date-to-equinox or
// equinox-to-date routine by pointer, and the nutation term count is filled in here.
vb::Result<std::pair<double, double>> rotate_ra_dec(RaDecRotation rotation, int32_t yr_of_equinox, double ds50_utc,
                                                    double ra, double dec) {
  double ra_out = 0.0, dec_out = 0.0;
  // The outputs are read only when the status is zero. On failure, the error text must be fetched
  // before any other libsaal call replaces it.
  if (rotation(kNutationTerms, yr_of_equinox, ds50_utc, ra, dec, &ra_out, &dec_out) != 0)
    return saal_error_from_last_error();
  return std::pair{ra_out, dec_out};
}

}  // namespace

// Returns all kTopoSize slots, indexed by the kTopo constants (for example topo[kTopoRange] is the
// range). Any status from libsaal is not checked.
std::vector<double> teme_to_topo(double theta, double lat, std::array<double, 3> sen_pos,
                                 std::array<double, 3> sat_pos, std::array<double, 3> sat_vel) {
  std::vector<double> topo(kTopoSize, 0.0);
  ECIToTopoComps(theta, lat, sen_pos.data(), sat_pos.data(), sat_vel.data(), topo.data());
  return topo;
}

// Takes a UTC day count, so libsaal derives the Earth's angle itself. ra_dec_to_az_el below takes
// that angle ready-made as `theta`.
std::vector<double> ra_dec_to_az_el_time(double ds50_utc, double lat, double lon, double ra, double dec) {
  double az = 0.0, el = 0.0;
  RaDecToAzElTime(ds50_utc, lat, lon, ra, dec, &az, &el);
  return {az, el};
}

std::vector<double> ra_dec_to_az_el(double theta, double lat, double lon, double ra, double dec) {
  double az = 0.0, el = 0.0;
  RaDecToAzEl(theta, lat, lon, ra, dec, &az, &el);
  return {az, el};
}

// Fills three slots in the order libsaal writes them, with `theta` supplied by the caller.
// time_teme_to_lla below takes a UTC day count instead.
std::vector<double> theta_teme_to_lla(double theta, std::array<double, 3> teme_pos) {
  std::vector<double> llh(3, 0.0);
  XYZToLLH(theta, teme_pos.data(), llh.data());
  return llh;
}

std::vector<double> time_teme_to_lla(double ds50_utc, std::array<double, 3> teme_pos) {
  std::vector<double> llh(3, 0.0);
  XYZToLLHTime(ds50_utc, teme_pos.data(), llh.data());
  return llh;
}

// Returns libsaal's value as it is, with no check on the input mean motion.
double mean_motion_to_sma(double mean_motion) { return NToA(mean_motion); }

vb::Result<std::pair<double, double>> rotate_ra_dec_date_to_equinox(int32_t yr_of_equinox, double ds50_utc,
                                                                    double ra, double dec) {
  // Each rotation passes its own libsaal routine to the shared helper, so both report failure the
  // same way.
  return rotate_ra_dec(&RotRADec_DateToEqnx, yr_of_equinox, ds50_utc, ra, dec);
}

vb::Result<std::pair<double, double>> rotate_ra_dec_equinox_to_date(int32_t yr_of_equinox, double ds50_utc,
                                                                    double ra, double dec) {
  return rotate_ra_dec(&RotRADec_EqnxToDate, yr_of_equinox, ds50_utc, ra, dec);
}

}  // namespace vorantis
