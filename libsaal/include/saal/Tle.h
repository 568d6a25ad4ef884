/* libsaal: Two-line element sets: parsing, printing and the TLE store. */
#ifndef SAAL_TLE_H
#define SAAL_TLE_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int32_t TleLinesToArray(const char* line1, const char* line2, double xa[64], char xs[513]);
SAAL_API int64_t TleAddSatFrArray(const double xa[64], const char* xs);
SAAL_API int32_t TleGPArrayToLines(const double xa[64], const char* xs, char line1[513], char line2[513]);
SAAL_API int32_t TleRemoveSat(int64_t key);

#ifdef __cplusplus
}
#endif

#endif
