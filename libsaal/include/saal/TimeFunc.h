/* libsaal: Calendar, date-time groups, time scales and Greenwich angles. */
#ifndef SAAL_TIMEFUNC_H
#define SAAL_TIMEFUNC_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

SAAL_API int32_t TConLoadFile(const char* path);
SAAL_API int32_t IsTConFileLoaded(void);
SAAL_API double  TimeComps2ToUTC(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second);
SAAL_API void    UTCToTimeComps2(double ds50Utc, int32_t* year, int32_t* month, int32_t* day,
                        int32_t* hour, int32_t* minute, double* second);
SAAL_API void    UTCToYrDays(double ds50Utc, int32_t* year, double* dayOfYear);
SAAL_API double  YrDaysToUTC(int32_t year, double dayOfYear);
SAAL_API double  DTGToUTC(const char* dtg);
SAAL_API void    UTCToDTG20(double ds50Utc, char dtg[513]);
SAAL_API void    UTCToDTG19(double ds50Utc, char dtg[513]);
SAAL_API void    UTCToDTG17(double ds50Utc, char dtg[513]);
SAAL_API void    UTCToDTG15(double ds50Utc, char dtg[513]);
SAAL_API double  UTCToTAI(double ds50Utc);
/* The frame and geodetic code passes this result straight to ThetaGrnwchFK5 to get the Greenwich
   angle of a UTC instant. */
SAAL_API double  UTCToUT1(double ds50Utc);
SAAL_API double  UTCToET(double ds50Utc);
SAAL_API double  TAIToUTC(double ds50Tai);
SAAL_API double  TAIToUT1(double ds50Tai);
SAAL_API double  ThetaGrnwchFK4(double ds50Ut1);
/* The result is used as radians: efg_from_teme takes its cosine and sine directly, and
   greenwich_angle_at_utc returns it unchanged for XYZToLLHTime and the TEME/EFG transforms. */
SAAL_API double  ThetaGrnwchFK5(double ds50Ut1);

#ifdef __cplusplus
}
#endif

#endif
