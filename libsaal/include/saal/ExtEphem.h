/* libsaal: External ephemerides: stored points and interpolation. */
#ifndef SAAL_EXTEPHEM_H
#define SAAL_EXTEPHEM_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int64_t ExtEphAddSat(int32_t satNum, double epochDs50Utc, double earthRadiusKm, double ke, int32_t coordSys);
SAAL_API int32_t ExtEphAddSatEphem(int64_t key, double ds50Utc, const double pos[3], const double vel[3], int32_t revNum);
SAAL_API int32_t ExtEphDs50UTC(int64_t key, double ds50Utc, double* ds50Out, double pos[3], double vel[3], int32_t* revNum);
SAAL_API int32_t ExtEphGetNumPts(int64_t key, int32_t* numPts);
SAAL_API int32_t ExtEphStartEndTime(int64_t key, double* startDs50, double* endDs50);
SAAL_API int32_t ExtEphRemoveSat(int64_t key);

#ifdef __cplusplus
}
#endif

#endif
