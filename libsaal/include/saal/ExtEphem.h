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
/* An extension of this library: count points added in one call, under one write lock, exactly as
   count ExtEphAddSatEphem calls in the given order would add them: time ds50Utc[i] (UTC), position
   posVel[6i .. 6i+2] (km), velocity posVel[6i+3 .. 6i+5] (km/s), revolution number revNums[i] (0
   for every point when revNums is null). All or nothing: where one of those single adds would be
   refused, nothing is added and the text is the first refusal's, naming the point for its own
   checks (`ExtEphAddSatEphemBulk: point <i>: position is not finite`). A count of 0 adds nothing;
   a negative count or a missing array is refused. */
SAAL_API int32_t ExtEphAddSatEphemBulk(int64_t key, int32_t count, const double* ds50Utc, const double* posVel,
                                      const int32_t* revNums);
SAAL_API int32_t ExtEphDs50UTC(int64_t key, double ds50Utc, double* ds50Out, double pos[3], double vel[3], int32_t* revNum);
SAAL_API int32_t ExtEphGetNumPts(int64_t key, int32_t* numPts);
SAAL_API int32_t ExtEphStartEndTime(int64_t key, double* startDs50, double* endDs50);
SAAL_API int32_t ExtEphRemoveSat(int64_t key);

#ifdef __cplusplus
}
#endif

#endif
