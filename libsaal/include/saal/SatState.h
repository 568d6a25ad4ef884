/* libsaal: Relative state of two satellites. */
#ifndef SAAL_SATSTATE_H
#define SAAL_SATSTATE_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int32_t SatStateEphCom_OS(const double state1[6], const double state2[6], double ds50, int32_t flag, double out[100]);

#ifdef __cplusplus
}
#endif

#endif
