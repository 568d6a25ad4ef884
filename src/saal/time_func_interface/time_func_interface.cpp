/*
 * Wraps libsaal's time-constants loading and its time conversions on raw day counts. Only loading
 * can fail here: the path is checked for NUL bytes and file type, then passed to libsaal without
 * any length cap. The conversions return libsaal's numbers without checks.
 */
#include "src/saal/time_func_interface/time_func_interface.hpp"

#include "saal/TimeFunc.h"
#include "src/exceptions/saal_error.hpp"
#include "src/saal/get_set_string/file_argument.hpp"
#include "src/saal/get_set_string/text_argument.hpp"

namespace vorantis {

// libsaal's integer flag, with any nonzero value read as loaded.
bool time_constants_loaded() { return IsTConFileLoaded() != 0; }

vb::Result<void> load_time_constants(std::string path) {
  if (auto refused = refuse_nul_byte(path, "path"); !refused.ok()) return refused;
  if (auto refused = refuse_special_file(path); !refused.ok()) return refused;
  // The string's own storage goes to libsaal, so a long path is never cut the way a 513-byte
  // buffer would cut it.
  if (TConLoadFile(path.c_str()) != 0) return saal_error_from_last_error();
  return {};
}

// The result depends on whatever time constants libsaal has loaded.
double ds50_utc_to_ut1(double ds50_utc) { return UTCToUT1(ds50_utc); }

double get_fk4_greenwich_angle(double ds50_ut1) { return ThetaGrnwchFK4(ds50_ut1); }

double get_fk5_greenwich_angle(double ds50_ut1) { return ThetaGrnwchFK5(ds50_ut1); }

// The components pass straight to libsaal without range checks.
double ymd_components_to_ds50(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, double second) {
  return TimeComps2ToUTC(year, month, day, hour, minute, second);
}

}  // namespace vorantis
