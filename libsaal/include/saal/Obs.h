/* libsaal: B3 observation cards and the observation store. */
#ifndef SAAL_OBS_H
#define SAAL_OBS_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int32_t ObsB3ToCsv(const char* b3Card, char csv[513]);
/* The key returned here is the one that ObsRemove, ObsGetField and ObsDataToArray take. */
SAAL_API int64_t ObsAddFrB3Card(const char* b3Card);
SAAL_API int32_t ObsRemove(int64_t key);
SAAL_API int32_t ObsGetField(int64_t key, int32_t fieldIndex, char value[513]);
SAAL_API int32_t ObsDataToArray(int64_t key, double obs[64]);

#ifdef __cplusplus
}
#endif

#endif
