/*
 * Loads, converts and reads observations in libsaal's store. Incoming B3 text is refused if it
 * holds a NUL byte, then copied into a 513-byte buffer. Each libsaal failure becomes a
 * RuntimeError with libsaal's last-error text. Keys are plain integers handed back to the caller.
 */
#include "src/saal/obs_interface/obs_interface.hpp"

#include "saal/Obs.h"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/saal/get_set_string/text_argument.hpp"
#include "src/time/iso_text.hpp"

namespace vorantis {
namespace {

vb::Error refused_by_libsaal() { return vb::runtime_error(saal_last_error_text()); }

}  // namespace

vb::Result<std::string> b3_to_csv(const std::string& b3_string) {
  if (auto refused = refuse_nul_byte(b3_string, "b3_string"); !refused.ok()) return std::move(refused).error();
  const SaalTextBuffer card(b3_string);
  SaalTextBuffer csv;
  // The card reaches libsaal as at most 512 bytes, and the CSV is read back up to its first NUL.
  if (ObsB3ToCsv(card.c_str(), csv.data()) != 0) return refused_by_libsaal();
  return saal_string_to_string(csv);
}

vb::Result<int64_t> load_from_b3(const std::string& b3_string) {
  if (auto refused = refuse_nul_byte(b3_string, "b3_string"); !refused.ok()) return std::move(refused).error();
  const SaalTextBuffer card(b3_string);
  const int64_t key = ObsAddFrB3Card(card.c_str());
  // libsaal reports failure through the key itself: any key below 1 means no observation was
  // added.
  if (key < 1) return refused_by_libsaal();
  return key;
}

// Any status from ObsRemove is dropped.
void remove_ob_key(int64_t obs_key) { ObsRemove(obs_key); }

vb::Result<double> get_ob_field(int64_t ob_key, int32_t field_index) {
  SaalTextBuffer value;
  if (ObsGetField(ob_key, field_index, value.data()) != 0) return refused_by_libsaal();
  // The text goes to read_float untrimmed, and any text it does not accept reads as 0.0 rather
  // than an error.
  return read_float(saal_string_to_string(value)).value_or(0.0);
}

vb::Result<std::vector<double>> get_ob_array(int64_t ob_key) {
  // All 64 slots start at 0.0, so any slot libsaal does not write stays zero.
  std::vector<double> slots(64, 0.0);
  if (ObsDataToArray(ob_key, slots.data()) != 0) return refused_by_libsaal();
  return slots;
}

}  // namespace vorantis
