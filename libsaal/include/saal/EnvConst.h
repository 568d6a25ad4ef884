/* libsaal: Earth constants shared with SGP4. */
#ifndef SAAL_ENVCONST_H
#define SAAL_ENVCONST_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API double EnvGetGeoConst(int32_t index);

#ifdef __cplusplus
}
#endif

#endif
