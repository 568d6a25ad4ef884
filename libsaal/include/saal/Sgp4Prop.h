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

#ifdef __cplusplus
}
#endif

#endif
