/* libsaal: Two-line element sets: parsing, printing and the TLE store. */
#ifndef SAAL_TLE_H
#define SAAL_TLE_H

#include <stdint.h>
#include "saal/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The slots of the number array xa that an element set uses; every other slot is 0. */
enum TleSlot {
  TLE_SLOT_SATELLITE_NUMBER = 0,
  TLE_SLOT_EPOCH = 1,                /* ds50 UTC */
  TLE_SLOT_FIRST_DERIVATIVE = 2,     /* rev/day^2 as written (type 6: B-term) */
  TLE_SLOT_SECOND_DERIVATIVE = 3,    /* rev/day^3 as written (0 for type 4) */
  TLE_SLOT_B_STAR = 4,               /* 1/ER (type 6: agom; 0 for type 4) */
  TLE_SLOT_ELEMENT_SET_TYPE = 5,     /* 0, 2, 4 or 6 */
  TLE_SLOT_ELEMENT_SET_NUMBER = 6,
  TLE_SLOT_ZERO_EXPONENT_SIGN_45_52 = 7,
  TLE_SLOT_ZERO_EXPONENT_SIGN_54_61 = 8,
  TLE_SLOT_INCLINATION = 20,         /* deg */
  TLE_SLOT_RAAN = 21,                /* deg */
  TLE_SLOT_ECCENTRICITY = 22,
  TLE_SLOT_ARGUMENT_OF_PERIGEE = 23, /* deg */
  TLE_SLOT_MEAN_ANOMALY = 24,        /* deg */
  TLE_SLOT_MEAN_MOTION = 25,         /* rev/day; Kozai for type 0, Brouwer for 2 and 4 */
  TLE_SLOT_REVOLUTION_NUMBER = 26,
  TLE_SLOT_XP_B_TERM = 32,           /* type 4 */
  TLE_SLOT_XP_AGOM = 38              /* type 4 */
};

/* Beside the slots of an element set, xa[7] and xa[8] hold the sign that columns 45-52 and 54-61
   gave a zero exponent ("00000-0" -1, "00000+0" +1, 0 for any other exponent). TleGPArrayToLines
   writes a zero exponent of that field with that sign, so both forms print back as read; 0 there
   leaves the writer's own forms (" 00000-0" and " 00000+0" for zeros, "+0" otherwise). The store
   keeps both; any other value than -1, 0 or +1 is refused. */
SAAL_API int32_t TleLinesToArray(const char* line1, const char* line2, double xa[64], char xs[513]);
SAAL_API int64_t TleAddSatFrArray(const double xa[64], const char* xs);
SAAL_API int32_t TleGPArrayToLines(const double xa[64], const char* xs, char line1[513], char line2[513]);
SAAL_API int32_t TleRemoveSat(int64_t key);

/* An extension of this library: a new key for the set stored under `key`, as TleAddSatFrArray
   would give for the same number array and text, without reading or checking them again (stored
   sets never change, so both keys share one entry; removing either leaves the other). Returns 0
   with the last error set for a key that is not live ("TleDuplicateSat: key <K> not found") and,
   in key mode 0, for every live key ("... satellite <N> epoch <D> is already loaded (key <K>) and
   the key mode is NoDuplicates"). */
SAAL_API int64_t TleDuplicateSat(int64_t key);

#ifdef __cplusplus
}
#endif

#endif
