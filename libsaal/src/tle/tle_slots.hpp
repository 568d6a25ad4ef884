// Slot numbers of the 64-double TLE number array, shared by the reader, the writer and the store:
// the public header's, which callers build their arrays with.
#pragma once

#include "saal/Tle.h"

namespace saal::tle_slot {

inline constexpr int kSatelliteNumber = TLE_SLOT_SATELLITE_NUMBER;
inline constexpr int kEpoch = TLE_SLOT_EPOCH;
inline constexpr int kFirstDerivative = TLE_SLOT_FIRST_DERIVATIVE;
inline constexpr int kSecondDerivative = TLE_SLOT_SECOND_DERIVATIVE;
inline constexpr int kBStar = TLE_SLOT_B_STAR;
inline constexpr int kElementSetType = TLE_SLOT_ELEMENT_SET_TYPE;
inline constexpr int kElementSetNumber = TLE_SLOT_ELEMENT_SET_NUMBER;
// The sign a line gave the exponent of columns 45-52 and of columns 54-61 where that exponent is 0:
// -1 or +1 as read, 0 where the writer chooses. " 00000-0" and " 00000+0" are the same zero and
// " 13519-0" and " 13519+0" the same 0.13519, and public files use both, so a set keeps the sign it
// was read with in order to print back as it was read.
inline constexpr int kZeroExponentSign45To52 = TLE_SLOT_ZERO_EXPONENT_SIGN_45_52;
inline constexpr int kZeroExponentSign54To61 = TLE_SLOT_ZERO_EXPONENT_SIGN_54_61;
inline constexpr int kInclination = TLE_SLOT_INCLINATION;
inline constexpr int kRaan = TLE_SLOT_RAAN;
inline constexpr int kEccentricity = TLE_SLOT_ECCENTRICITY;
inline constexpr int kArgumentOfPerigee = TLE_SLOT_ARGUMENT_OF_PERIGEE;
inline constexpr int kMeanAnomaly = TLE_SLOT_MEAN_ANOMALY;
inline constexpr int kMeanMotion = TLE_SLOT_MEAN_MOTION;
inline constexpr int kRevolutionNumber = TLE_SLOT_REVOLUTION_NUMBER;
inline constexpr int kXpBTerm = TLE_SLOT_XP_B_TERM;
inline constexpr int kXpAgom = TLE_SLOT_XP_AGOM;

// Every number slot an element set uses; all others stay 0 except the two sign slots, which the
// store keeps as flag bits (tle_entry.hpp).
inline constexpr int kUsed[] = {kSatelliteNumber, kEpoch, kFirstDerivative, kSecondDerivative, kBStar,
                                kElementSetType, kElementSetNumber, kInclination, kRaan, kEccentricity,
                                kArgumentOfPerigee, kMeanAnomaly, kMeanMotion, kRevolutionNumber, kXpBTerm,
                                kXpAgom};
inline constexpr int kZeroExponentSigns[] = {kZeroExponentSign45To52, kZeroExponentSign54To61};

// A sign slot holds -1, 0 or +1 and nothing else.
constexpr bool is_zero_exponent_sign(double value) { return value == -1.0 || value == 0.0 || value == 1.0; }

}  // namespace saal::tle_slot
