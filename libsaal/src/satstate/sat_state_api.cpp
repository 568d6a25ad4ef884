// Relative state of two satellites (residuals and differences between two ephemerides).
#include "saal/SatState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/guarded_call.hpp"
#include "common/last_error.hpp"
#include "satstate/relative_state.hpp"

namespace {

bool all_finite(const double* v, int n) {
  return std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
}

}  // namespace

extern "C" {

SAAL_API int32_t SatStateEphCom_OS(const double state1[6], const double state2[6], double ds50, int32_t flag, double out[100]) {
  constexpr const char* fn = "SatStateEphCom_OS";
  return saal::status_call(fn, [&]() -> int32_t {
    if (flag != 1) return saal::fail(fn, "flag ", flag, " is not 1");
    // A caller that ignores the status must not read a zero-filled array as a perfect match.
    const char* not_finite = !all_finite(state1, 6) ? "state 1 is not finite"
                             : !all_finite(state2, 6) ? "state 2 is not finite"
                             : !std::isfinite(ds50)   ? "ds50 is not finite"
                                                      : nullptr;
    if (not_finite != nullptr) {
      std::fill(out, out + saal::satstate::kSlots, 0.0);
      std::fill(out, out + 12, std::numeric_limits<double>::quiet_NaN());
      return saal::fail(fn, not_finite);
    }
    if (!saal::satstate::compare_states(state1, state2, out)) return saal::fail(fn, "state 1 has no orbital frame");
    return 0;
  });
}

}  // extern "C"
