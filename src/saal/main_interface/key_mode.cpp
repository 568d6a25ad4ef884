#include "src/saal/main_interface/key_mode.hpp"

#include "saal/DllMain.h"
#include "src/saal/get_set_string/saal_text.hpp"

namespace vorantis {
namespace {

// Every add gets a fresh key unless Python asks otherwise; set when the library is loaded,
// before Python creates the module. A refusal is deliberately ignored.
const bool g_default_key_mode_set = [] {
  (void)SetAllKeyMode(static_cast<int32_t>(SAALKeyMode::DirectMemoryAccess));
  return true;
}();

}  // namespace

SAALKeyMode get_key_mode() {
  const int32_t code = GetAllKeyMode();
  if (code == 0) return SAALKeyMode::NoDuplicates;
  if (code == 1) return SAALKeyMode::DirectMemoryAccess;
  vb::abort("Unknown key mode");
}

vb::Result<void> set_all_key_mode(int32_t code) {
  if (SetAllKeyMode(code) != 0) return vb::runtime_error(saal_last_error_text());
  return {};
}

vb::Result<void> set_key_mode(SAALKeyMode mode) { return set_all_key_mode(static_cast<int32_t>(mode)); }

}  // namespace vorantis
