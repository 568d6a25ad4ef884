/* libsaal: Element-set conversions, frames, geodesy, topocentric geometry and the JPL Sun/Moon reader. */
#ifndef SAAL_ASTROFUNC_H
#define SAAL_ASTROFUNC_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API double  AToN(double semiMajorAxisKm);
SAAL_API double  NToA(double meanMotionRevPerDay);
SAAL_API double  KozaiToBrouwer(double ecc, double inclDeg, double nKozaiRevPerDay);
SAAL_API double  BrouwerToKozai(double ecc, double inclDeg, double nBrouwerRevPerDay);
SAAL_API void    KepToPosVel(const double kep[6], double pos[3], double vel[3]);
SAAL_API void    PosVelToKep(const double pos[3], const double vel[3], double kep[6]);
/* Any NaN element makes all six outputs NaN quietly, and an infinite one also records a failure.
   Outputs come in the order a_f, a_g, chi, psi, L, n, with L wrapped to [0, 360). A semi-major
   axis that is not positive gives a NaN n and a failure. */
SAAL_API void    KepToEqnx(const double kep[6], double eqnx[6]);
/* At e = 0 or i = 0, atan2(0, 0) gives 0, so the undefined perigee or node folds into the mean
   anomaly. Inclination comes back as 2 atan(hypot(chi, psi)). */
SAAL_API void    EqnxToKep(const double eqnx[6], double kep[6]);
SAAL_API void    KepOscToMean(const double kepOsc[6], double kepMean[6]);
/* Rotates by ThetaGrnwchFK5(UTCToUT1(ds50Utc)) and subtracts the Earth-rotation term from the
   velocity. A non-finite time or angle gives NaN outputs and a failure, and the outputs may be the
   input arrays. */
SAAL_API void    ECIToEFGTime(double ds50Utc, const double posTeme[3], const double velTeme[3],
                     double posEfg[3], double velEfg[3]);
SAAL_API void    EFGToECITime(double ds50Utc, const double posEfg[3], const double velEfg[3],
                     double posTeme[3], double velTeme[3]);
/* Multiplies both vectors by the polar-motion matrix, with no rate term; ECRToEFGTime uses that
   matrix's transpose. */
SAAL_API void    EFGToECRTime(double ds50Utc, const double posEfg[3], const double velEfg[3],
                     double posEcr[3], double velEcr[3]);
SAAL_API void    ECRToEFGTime(double ds50Utc, const double posEcr[3], const double velEcr[3],
                     double posEfg[3], double velEfg[3]);
SAAL_API int32_t RotJ2KToDate(int32_t model, int32_t nTerms, double ds50Tai, const double posJ2k[3],
                     const double velJ2k[3], double posTeme[3], double velTeme[3]);
SAAL_API int32_t RotDateToJ2K(int32_t model, int32_t nTerms, double ds50Tai, const double posTeme[3],
                     const double velTeme[3], double posJ2k[3], double velJ2k[3]);
/* thetaGRad is in radians. Latitude and height are refined past ERFA's closed form, longitude lies
   in (-180, 180], and a result that is not finite becomes NaN with a failure. */
SAAL_API void    XYZToLLH(double thetaGRad, const double posTeme[3], double llh[3]);
SAAL_API void    XYZToLLHTime(double ds50Utc, const double posTeme[3], double llh[3]);
SAAL_API void    LLHToXYZTime(double ds50Utc, const double llh[3], double posTeme[3]);
SAAL_API void    ECIToTopoComps(double lstRad, double latDeg, const double senPos[3], const double satPos[3],
                       const double satVel[3], double topo[10]);
SAAL_API void    RaDecToAzEl(double thetaGRad, double latDeg, double lonDeg, double raDeg, double decDeg,
                    double* azDeg, double* elDeg);
SAAL_API void    RaDecToAzElTime(double ds50Utc, double latDeg, double lonDeg, double raDeg, double decDeg,
                        double* azDeg, double* elDeg);
SAAL_API int32_t RotRADec_DateToEqnx(int32_t nTerms, int32_t equinoxCode, double ds50Utc, double raDeg,
                            double decDeg, double* raOut, double* decOut);
SAAL_API int32_t RotRADec_EqnxToDate(int32_t nTerms, int32_t equinoxCode, double ds50Utc, double raDeg,
                            double decDeg, double* raOut, double* decOut);
SAAL_API int32_t JplSetParameters(const char* path, double startDs50Utc, double stopDs50Utc);
SAAL_API int32_t JplCompSunMoonPos(double ds50Utc, double sunPos[3], double moonPos[3]);

#ifdef __cplusplus
}
#endif

#endif
