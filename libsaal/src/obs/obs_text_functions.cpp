// The exported functions that read observations out: ObsB3ToCsv (straight from a card, nothing
// stored), ObsGetField and ObsDataToArray (from the store).
#include "saal/Obs.h"

#include <algorithm>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "obs/b3_reader.hpp"
#include "obs/obs_entry.hpp"
#include "obs/obs_layout.hpp"

namespace {

// Emptying the buffer before the guarded call means a caller sees an empty string, not stale text,
// whenever the call fails; a null buffer is left alone.
void clear_text(char* out) {
  if (out != nullptr) out[0] = '\0';
}

}  // namespace

extern "C" {

SAAL_API int32_t ObsB3ToCsv(const char* b3Card, char csv[513]) {
  constexpr const char* fn = "ObsB3ToCsv";
  clear_text(csv);
  return saal::status_call(fn, [&]() -> int32_t {
    // A null card becomes an empty view rather than being dereferenced; the card is parsed and
    // formatted but never stored, so no key is involved.
    const saal::obs::B3Reading reading = saal::obs::read_b3_card(b3Card ? std::string_view(b3Card) : std::string_view());
    if (!reading.observation) return saal::fail(fn, reading.reason);
    saal::copy_text_out(csv, saal::obs::csv_line(*reading.observation));
    return 0;
  });
}

SAAL_API int32_t ObsGetField(int64_t key, int32_t fieldIndex, char value[513]) {
  constexpr const char* fn = "ObsGetField";
  clear_text(value);
  return saal::status_call(fn, [&]() -> int32_t {
    const auto entry = saal::obs::ObsStore::instance().find(key);
    if (!entry) return saal::fail(fn, "key ", key, " not found");
    // field_text yields nothing only for an index outside 0-14; an in-range measurand the card
    // lacks comes back as an empty string and the call succeeds.
    const auto text = saal::obs::field_text(*entry, fieldIndex);
    if (!text) return saal::fail(fn, "invalid field index ", fieldIndex);
    saal::copy_text_out(value, *text);
    return 0;
  });
}

SAAL_API int32_t ObsDataToArray(int64_t key, double obs[64]) {
  constexpr const char* fn = "ObsDataToArray";
  return saal::status_call(fn, [&]() -> int32_t {
    const auto entry = saal::obs::ObsStore::instance().find(key);
    if (!entry) return saal::fail(fn, "key ", key, " not found");
    // Unlike the text functions, obs is not cleared first: on an unknown key the caller's array
    // keeps its previous contents.
    const auto slots = saal::obs::observation_array(*entry);
    std::copy(slots.begin(), slots.end(), obs);
    return 0;
  });
}

}  // extern "C"
