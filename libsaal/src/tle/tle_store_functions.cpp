// The exported TLE store functions: TleAddSatFrArray, TleDuplicateSat and TleRemoveSat.
#include "saal/Tle.h"

#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/guarded_call.hpp"
#include "common/key_mode.hpp"
#include "common/last_error.hpp"
#include "tle/tle_entry.hpp"
#include "tle/tle_slots.hpp"

namespace saal {
namespace {

// These are the names fail puts at the head of each last-error text, so a refusal names the
// exported function that made it. TleRemoveSat passes its name as a literal instead.
constexpr std::string_view kAdd = "TleAddSatFrArray";
constexpr std::string_view kDuplicate = "TleDuplicateSat";

// This is true only for a whole number inside the closed range. NaN fails both comparisons and is
// refused. For example, 9999.0 passes for 0..9999, while 9999.5 and 10000.0 do not.
bool is_whole_in(double x, double low, double high) { return x >= low && x <= high && std::trunc(x) == x; }

// Only bytes 0x20 (the blank) through 0x7E count as printable. An empty view is printable.
bool printable(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// Builds the entry to store, or sets the last-error text and gives nothing.
std::optional<TleEntry> checked_entry(const double* xa, std::string_view xs) {
  // The checks run in a fixed order and only the first failure is reported: finiteness of every
  // used slot, then the two sign slots, then value ranges, then the text field.
  if (!xa) {
    fail(kAdd, "number array missing");
    return std::nullopt;
  }
  // Non-finite values are refused here, before any range test. The slot in the message is the
  // array index.
  for (int slot : tle_slot::kUsed) {
    if (!std::isfinite(xa[slot])) {
      fail(kAdd, "slot ", slot, " is not finite");
      return std::nullopt;
    }
  }
  for (int slot : tle_slot::kZeroExponentSigns) {
    if (!tle_slot::is_zero_exponent_sign(xa[slot])) {
      fail(kAdd, "slot ", slot, " zero exponent sign ", xa[slot], " is not -1, 0 or 1");
      return std::nullopt;
    }
  }
  const double type = xa[tle_slot::kElementSetType];
  const double satellite = xa[tle_slot::kSatelliteNumber];
  const double element_set = xa[tle_slot::kElementSetNumber];
  const double eccentricity = xa[tle_slot::kEccentricity];
  const double inclination = xa[tle_slot::kInclination];
  const double mean_motion = xa[tle_slot::kMeanMotion];
  const double revolution = xa[tle_slot::kRevolutionNumber];
  // Only the type codes 0, 2, 4 and 6 are accepted, the same four the writer accepts.
  if (type != 0.0 && type != 2.0 && type != 4.0 && type != 6.0) {
    fail(kAdd, "element-set type ", type, " is not 0, 2, 4 or 6");
  } else if (!is_whole_in(satellite, 0, 2147483647)) {
    fail(kAdd, "satellite number ", satellite, " is not an integer in 0..2147483647");
  } else if (!is_whole_in(element_set, 0, 9999)) {
    fail(kAdd, "element-set number ", element_set, " is not an integer in 0..9999");
  } else if (!(eccentricity >= 0.0 && eccentricity < 1.0)) {
    fail(kAdd, "eccentricity ", eccentricity, " outside [0, 1)");
  } else if (!(inclination >= 0.0 && inclination <= 180.0)) {
    fail(kAdd, "inclination ", inclination, " outside [0, 180]");
  } else if (!(mean_motion > 0.0)) {
    fail(kAdd, "mean motion ", mean_motion, " is not positive");
  } else if (!is_whole_in(revolution, 0, 99999)) {
    fail(kAdd, "revolution number ", revolution, " is not an integer in 0..99999");
  } else if (xs.empty()) {
    fail(kAdd, "classification missing");
  } else if (!printable(xs.substr(0, 1))) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(xs[0]);
    // The byte is shown as two hex digits instead of raw, so no control byte goes into the error
    // text. For example, 0x1B gives kHex[1] and kHex[11], which is "1B".
    fail(kAdd, "classification byte 0x", kHex[byte >> 4], kHex[byte & 15], " is not printable ASCII");
  } else {
    std::string_view designator = xs.substr(1);
    const auto last = designator.find_last_not_of(' ');
    // Trailing blanks are dropped before the length test. For example, "U98067A   " leaves the
    // 6-character designator "98067A". An all-blank or empty rest leaves an empty designator.
    designator = last == std::string_view::npos ? std::string_view() : designator.substr(0, last + 1);
    if (designator.size() > 8 || !printable(designator)) {
      fail(kAdd, "designator ", quoted(designator), " is longer than 8 characters or not printable ASCII");
      return std::nullopt;
    }
    TleEntry entry;
    // Only the used slots are copied, in kUsed order; every other slot of xa is left behind.
    for (std::size_t k = 0; k < tle_slot::kUsedCount; ++k) entry.used[k] = xa[tle_slot::kUsed[k]];
    entry.classification = xs[0];
    // copy writes at most 8 bytes, which the check above already guarantees, and returns how many
    // it wrote; that count becomes the stored length.
    entry.designator_length = static_cast<uint8_t>(designator.copy(entry.designator_chars.data(), 8));
    entry.set_zero_exponent_sign(0, xa[tle_slot::kZeroExponentSign45To52]);
    entry.set_zero_exponent_sign(1, xa[tle_slot::kZeroExponentSign54To61]);
    return entry;
  }
  // This is reached after any failed range, classification or type check, and each of those has
  // already set the last-error text.
  return std::nullopt;
}

// Sets match on satellite number and epoch only. The epoch is compared by bit pattern, so two
// epochs match only when their bits are identical; 0.0 and -0.0 do not match.
bool same_set(const TleEntry& a, const TleEntry& b) {
  return a.slot(tle_slot::kSatelliteNumber) == b.slot(tle_slot::kSatelliteNumber) &&
         std::bit_cast<uint64_t>(a.slot(tle_slot::kEpoch)) == std::bit_cast<uint64_t>(b.slot(tle_slot::kEpoch));
}

// Sets the last-error text, including the key that already holds the set, and returns 0, the key
// functions' value for a refusal.
int64_t refuse_as_loaded(std::string_view fn, const TleEntry& entry, int64_t loaded) {
  fail(fn, "satellite ", static_cast<int64_t>(entry.slot(tle_slot::kSatelliteNumber)), " epoch ",
       entry.slot(tle_slot::kEpoch), " is already loaded (key ", loaded, ") and the key mode is NoDuplicates");
  return 0;
}

}  // namespace
}  // namespace saal

extern "C" {

SAAL_API int64_t TleAddSatFrArray(const double xa[64], const char* xs) {
  return saal::key_call(saal::kAdd, [&]() -> int64_t {
    std::optional<saal::TleEntry> checked = saal::checked_entry(xa, xs ? std::string_view(xs) : std::string_view());
    if (!checked) return 0;
    // The checked entry is moved into a shared pointer to const before the store sees it.
    auto entry = std::make_shared<const saal::TleEntry>(std::move(*checked));
    auto& store = saal::TleStore::instance();
    // Outside NoDuplicates the set is added with no lookup, so equal sets each receive their own
    // key.
    if (saal::key_mode().load() != saal::kNoDuplicates) return store.add(std::move(entry));

    // The duplicate check and the add form one step, so two equal sets added at once cannot both
    // get keys.
    std::lock_guard lock(store.add_mutex());
    // Scans the live sets for one with the same satellite and epoch. A result of 0 means none was
    // found.
    const int64_t loaded = store.find_key_if([&](const saal::TleEntry& live) { return saal::same_set(live, *entry); });
    if (loaded != 0) {
      return saal::refuse_as_loaded(saal::kAdd, *entry, loaded);
    }
    return store.add(std::move(entry));
  });
}

// Looks up the set stored under key and passes that same pointer to add, so the new key refers to
// the entry found.
SAAL_API int64_t TleDuplicateSat(int64_t key) {
  return saal::key_call(saal::kDuplicate, [&]() -> int64_t {
    auto& store = saal::TleStore::instance();
    saal::TleStore::Ptr entry = store.find(key);
    if (!entry) {
      saal::fail(saal::kDuplicate, "key ", key, " not found");
      return 0;
    }
    // The set is live under `key`, so the NoDuplicates mode always refuses its copy.
    if (saal::key_mode().load() == saal::kNoDuplicates) return saal::refuse_as_loaded(saal::kDuplicate, *entry, key);
    return store.add(std::move(entry));
  });
}

SAAL_API int32_t TleRemoveSat(int64_t key) {
  return saal::status_call("TleRemoveSat", [&]() -> int32_t {
    // Returns 0 only when take removed the key. Otherwise it returns what fail gives for the
    // unknown key.
    if (!saal::TleStore::instance().take(key)) return saal::fail("TleRemoveSat", "key ", key, " not found");
    return 0;
  });
}

}  // extern "C"
