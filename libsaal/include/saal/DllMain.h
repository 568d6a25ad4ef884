/* libsaal: Library-wide state: last-error text, key mode, diagnostics. */
#ifndef SAAL_DLLMAIN_H
#define SAAL_DLLMAIN_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API void    GetLastErrMsg(char msg[513]);
/* What the calling thread's last failure (the one GetLastErrMsg tells) was: 0 none yet, 1 a failure
   of the function, 2 the function ran out of memory (its text "<Fn>: out of memory"). A failure of
   code 2 says nothing about the input: the same call may succeed once memory is free again. */
SAAL_API int32_t GetLastErrCode(void);
SAAL_API int32_t GetAllKeyMode(void);
SAAL_API int32_t SetAllKeyMode(int32_t mode);

/* Diagnostics: live keys per store (1 TLE, 2 SGP4, 3 ExtEph, 4 Obs) and one-shot failure injection. */
SAAL_API int64_t DiagGetLiveKeyCount(int32_t store);
SAAL_API int32_t DiagFailNextCall(const char* functionName);
/* Exclusive sections (adds, removals, in-place changes) a store (numbered as above) has run since
   load, -1 for another number: how many times its writers took a shard's write lock. */
SAAL_API int64_t DiagGetStoreWriteCount(int32_t store);

#ifdef __cplusplus
}
#endif

#endif
