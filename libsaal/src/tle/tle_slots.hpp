// Slot numbers of the 64-double TLE number array, shared by the reader, the writer and the store.
#pragma once

namespace saal::tle_slot {

inline constexpr int kSatelliteNumber = 0;
inline constexpr int kEpoch = 1;              // ds50 UTC
inline constexpr int kFirstDerivative = 2;    // rev/day^2 as written (type 6: B-term)
inline constexpr int kSecondDerivative = 3;   // rev/day^3 as written (0 for type 4)
inline constexpr int kBStar = 4;              // 1/ER (type 6: agom; 0 for type 4)
inline constexpr int kElementSetType = 5;     // 0, 2, 4 or 6
inline constexpr int kElementSetNumber = 6;
// The sign a line gave the exponent of columns 45-52 and of columns 54-61 where that exponent is 0:
// -1 or +1 as read, 0 where the writer chooses. " 00000-0" and " 00000+0" are the same zero and
// " 13519-0" and " 13519+0" the same 0.13519, and public files use both, so a set keeps the sign it
// was read with in order to print back as it was read.
inline constexpr int kZeroExponentSign45To52 = 7;
inline constexpr int kZeroExponentSign54To61 = 8;
inline constexpr int kInclination = 20;
inline constexpr int kRaan = 21;
inline constexpr int kEccentricity = 22;
inline constexpr int kArgumentOfPerigee = 23;
inline constexpr int kMeanAnomaly = 24;
inline constexpr int kMeanMotion = 25;        // rev/day; Kozai for type 0, Brouwer for 2 and 4
inline constexpr int kRevolutionNumber = 26;
inline constexpr int kXpBTerm = 32;           // type 4
inline constexpr int kXpAgom = 38;            // type 4

// Every number slot an element set uses; all others stay 0 except the two sign slots, which the
// store keeps as flag bits (tle_entry.hpp).
inline constexpr int kUsed[] = {0, 1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24, 25, 26, 32, 38};
inline constexpr int kZeroExponentSigns[] = {kZeroExponentSign45To52, kZeroExponentSign54To61};

// A sign slot holds -1, 0 or +1 and nothing else.
constexpr bool is_zero_exponent_sign(double value) { return value == -1.0 || value == 0.0 || value == 1.0; }

}  // namespace saal::tle_slot
