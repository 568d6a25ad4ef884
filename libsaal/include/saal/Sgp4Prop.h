/* libsaal: SGP4/SDP4 registrations and propagation. */
#ifndef SAAL_SGP4PROP_H
#define SAAL_SGP4PROP_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int32_t Sgp4InitSat(int64_t key);
SAAL_API int32_t Sgp4RemoveSat(int64_t key);
SAAL_API int32_t Sgp4PropDs50UtcPosVel(int64_t key, double ds50Utc, double pos[3], double vel[3]);
SAAL_API int32_t Sgp4PropAll(int64_t key, int32_t timeType, double t, double out[64]);
SAAL_API int32_t XpGetNativeElts(int64_t key, double ds50Utc, double meanEqnx[6], double oscEqnx[6]);
SAAL_API int32_t Sgp4ReepochTLE(int64_t key, double ds50Utc, char line1[513], char line2[513]);

/* An extension of this library: Sgp4PropDs50UtcPosVel for keyCount registrations at timeCount UTC
   day counts in one call, each registration looked up once. Row (k, i) of posVel (six doubles,
   key-major: posVel[(k * timeCount + i) * 6 ...]) receives position (km) and velocity (km/s) in
   TEME of keys[k] at ds50Utc[i], and errCodes[k * timeCount + i] receives 0, the SGP4 error code
   there (1-4, 6; 7 beyond the resonance integration's span; 8 not finite), or -1 for a time that
   is not finite or too far from the epoch; a failed row holds NaN. Each result is that of the
   one-time call at the same time, whatever the other times are (times in any order; in ascending
   order deep-space resonant sets integrate once); with timeCount 1 each row is the one-time call's
   to the bit. Returns 0 when every row succeeded; 1 when a
   row failed (the last error names the first failed row) or the call was refused (an unknown key,
   a negative count, a missing array: nothing is written). */
SAAL_API int32_t Sgp4PropDs50UtcPosVelBatch(const int64_t* keys, int32_t keyCount, const double* ds50Utc,
                                           int32_t timeCount, double* posVel, int32_t* errCodes);

/* An extension of this library: keyCount registrations, each at its own UTC day count, in one
   call, the sets side by side in the vector kernel. Row k of posVel (six doubles) receives the
   TEME state of keys[k] at ds50Utc[k], errCodes[k] the code as Sgp4PropDs50UtcPosVelBatch gives
   it; a failed row holds NaN. Each row equals the one-time call to 1e-9 km, with its error code,
   and the same call gives the same bits whatever else runs. Returns and refuses as
   Sgp4PropDs50UtcPosVelBatch (a refused call writes nothing). */
SAAL_API int32_t Sgp4PropDs50UtcPosVelSets(const int64_t* keys, int32_t keyCount, const double* ds50Utc,
                                          double* posVel, int32_t* errCodes);

#ifdef __cplusplus
}
#endif

#endif
