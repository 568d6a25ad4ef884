// A TLE record in libsaal's form: the 64-slot number array and the classification/designator
// text, as registration and printing both build them, and the registration itself.
#pragma once

#include <array>
#include <string>

#include "saal/Tle.h"
#include "src/foundation/outcome.hpp"
#include "src/elements/tle.hpp"

namespace vorantis {

using TleNumberArray = std::array<double, 64>;

// Slots of libsaal's TLE number array that the system reads or writes: libsaal's own numbers.
namespace tle_slot {
inline constexpr int kSatelliteNumber = TLE_SLOT_SATELLITE_NUMBER;
inline constexpr int kEpoch = TLE_SLOT_EPOCH;
inline constexpr int kFirstDerivative = TLE_SLOT_FIRST_DERIVATIVE;
inline constexpr int kSecondDerivative = TLE_SLOT_SECOND_DERIVATIVE;
inline constexpr int kBStar = TLE_SLOT_B_STAR;
inline constexpr int kElementSetType = TLE_SLOT_ELEMENT_SET_TYPE;
inline constexpr int kElementSetNumber = TLE_SLOT_ELEMENT_SET_NUMBER;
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
}  // namespace tle_slot

// AToN of the semi-major axis; for Kozai sets (type 0) then BrouwerToKozai.
double tle_mean_motion(const TLE& tle);

// The zero-filled array with every written slot filled from the record.
TleNumberArray tle_number_array(const TLE& tle);

// The classification letter followed by the whole designator, as it reads back from a
// 513-byte libsaal buffer (cut to 512 bytes, ended at a NUL).
std::string tle_text_fields(const TLE& tle);

// Registers the record; on success its key is set. A refusal leaves the key untouched and
// returns libsaal's text (or the frame refusal) as a ValueError.
vb::Result<void> tle_add_to_saal(TLE& tle);

// A 64-bit float as a 32-bit signed integer: saturating at the limits, NaN giving 0.
int32_t saturating_int32(double value);

}  // namespace vorantis
