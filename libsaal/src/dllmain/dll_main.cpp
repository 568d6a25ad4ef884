// Library-wide entry points: last-error text, key mode and the diagnostic API.
#include "saal/DllMain.h"

#include "common/failure_injection.hpp"
#include "common/guarded_call.hpp"
#include "common/key_mode.hpp"
#include "common/key_store.hpp"
#include "common/last_error.hpp"
#include "exteph/ext_eph_entry.hpp"
#include "obs/obs_entry.hpp"
#include "sgp4/sgp4_entry.hpp"
#include "tle/tle_entry.hpp"

namespace saal {
namespace {
// Starts at zero and changes only when SetAllKeyMode stores one of the two accepted modes;
// constinit sets it before any static constructor can read it.
constinit std::atomic<int32_t> g_key_mode{0};
}
// Returns the one shared atomic by reference, so every caller reads and changes the same mode.
std::atomic<int32_t>& key_mode() noexcept { return g_key_mode; }
}  // namespace saal

extern "C" {

SAAL_API void GetLastErrMsg(char msg[513]) { saal::copy_text_out(msg, saal::last_error()); }

SAAL_API int32_t GetLastErrCode(void) { return static_cast<int32_t>(saal::last_error_code()); }

SAAL_API int32_t GetAllKeyMode(void) {
  // When a failure is armed for this name, the call returns -1 instead of the mode.
  if (saal::injected("GetAllKeyMode")) return -1;
  return saal::key_mode().load();
}

SAAL_API int32_t SetAllKeyMode(int32_t mode) {
  return saal::status_call("SetAllKeyMode", [&]() -> int32_t {
    // Any other value is refused, and the stored mode stays as it was.
    if (mode != saal::kNoDuplicates && mode != saal::kDirectMemoryAccess)
      return saal::fail("SetAllKeyMode", "invalid key mode ", mode);
    saal::key_mode().store(mode);
    return 0;
  });
}

SAAL_API int64_t DiagGetLiveKeyCount(int32_t store) {
  // Store ids run from 1 to 4; any other id gets -1 without calling live_count.
  if (store < 1 || store > 4) return -1;
  return saal::live_count(static_cast<saal::StoreId>(store)).load();
}

SAAL_API int64_t DiagGetStoreWriteCount(int32_t store) {
  // Uses the same ids as DiagGetLiveKeyCount: 1 TLE, 2 SGP4, 3 external ephemeris, 4 observations.
  switch (store) {
    case 1: return static_cast<int64_t>(saal::TleStore::instance().writes());
    case 2: return static_cast<int64_t>(saal::Sgp4Store::instance().writes());
    case 3: return static_cast<int64_t>(saal::ExtEphStore::instance().writes());
    case 4: return static_cast<int64_t>(saal::obs::ObsStore::instance().writes());
    default: return -1;
  }
}

SAAL_API int32_t DiagFailNextCall(const char* functionName) {
  try {
    // A null name becomes an empty name, which arm_failure judges like any other.
    std::string_view name = functionName ? functionName : "";
    const int result = saal::arm_failure(name);
    // A result of 1 means the name is unknown; fail records the message, and the 1 is still
    // returned.
    if (result == 1) saal::fail("DiagFailNextCall", "unknown function ", saal::quoted(name));
    return result;
  } catch (...) {
    saal::report_internal_error("DiagFailNextCall");
    return 1;
  }
}

}  // extern "C"
