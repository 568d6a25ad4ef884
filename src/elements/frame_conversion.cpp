#include "src/elements/frame_conversion.hpp"

#include <array>
#include <limits>

#include "src/foundation/outcome.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// libsaal's J2000 rotations: model 0 (IAU-1976 precession, IAU-1980 nutation) with all 106 terms.
constexpr int32_t kPrecessionModel = 0;
constexpr int32_t kNutationTerms = 106;

struct Motion {
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
};

using Step = void (*)(double ds50_utc, const Motion& in, Motion& out);

void teme_to_efg(double t, const Motion& in, Motion& out) {
  ECIToEFGTime(t, in.position.data(), in.velocity.data(), out.position.data(), out.velocity.data());
}
void efg_to_teme(double t, const Motion& in, Motion& out) {
  EFGToECITime(t, in.position.data(), in.velocity.data(), out.position.data(), out.velocity.data());
}
void efg_to_ecr(double t, const Motion& in, Motion& out) {
  EFGToECRTime(t, in.position.data(), in.velocity.data(), out.position.data(), out.velocity.data());
}
void ecr_to_efg(double t, const Motion& in, Motion& out) {
  ECRToEFGTime(t, in.position.data(), in.velocity.data(), out.position.data(), out.velocity.data());
}
// The J2000 rotations refuse an epoch outside their model (NaN, infinite or absurdly far) and an
// infinite component, leaving the outputs untouched. Read as zeros that would put the object at the
// Earth's centre at rest, a plausible-looking state; NaN says plainly that there is none, as the
// Earth-fixed rotations already do for such input.
void mark_not_a_state(int32_t status, Motion& out) {
  if (status == 0) return;
  out.position.fill(std::numeric_limits<double>::quiet_NaN());
  out.velocity.fill(std::numeric_limits<double>::quiet_NaN());
}
void teme_to_j2000(double t, const Motion& in, Motion& out) {
  mark_not_a_state(RotDateToJ2K(kPrecessionModel, kNutationTerms, UTCToTAI(t), in.position.data(),
                                in.velocity.data(), out.position.data(), out.velocity.data()),
                   out);
}
void j2000_to_teme(double t, const Motion& in, Motion& out) {
  mark_not_a_state(RotJ2KToDate(kPrecessionModel, kNutationTerms, UTCToTAI(t), in.position.data(),
                                in.velocity.data(), out.position.data(), out.velocity.data()),
                   out);
}

struct Chain {
  std::array<Step, 3> steps{};
  int length = 0;
};

// Rows: from TEME, EFG, ECR, J2000; columns: to the same. The diagonal is never used.
constexpr Chain kChains[4][4] = {
    {{}, {{teme_to_efg}, 1}, {{teme_to_efg, efg_to_ecr}, 2}, {{teme_to_j2000}, 1}},
    {{{efg_to_teme}, 1}, {}, {{efg_to_ecr}, 1}, {{efg_to_teme, teme_to_j2000}, 2}},
    {{{ecr_to_efg, efg_to_teme}, 2}, {{ecr_to_efg}, 1}, {}, {{ecr_to_efg, efg_to_teme, teme_to_j2000}, 3}},
    {{{j2000_to_teme}, 1}, {{j2000_to_teme, teme_to_efg}, 2}, {{j2000_to_teme, teme_to_efg, efg_to_ecr}, 3}, {}},
};

}  // namespace

CartesianState cartesian_state_to_frame(const CartesianState& state, ReferenceFrame target) {
  if (target == state.frame) return state;
  const auto from = static_cast<std::size_t>(state.frame), to = static_cast<std::size_t>(target);
  vb::expect(from < 4 && to < 4, "reference frame code outside TEME, EFG, ECR, J2000");
  const Chain& chain = kChains[from][to];
  // The rotations at the epoch's instant; one without a UTC count gives the NaN of a state that
  // cannot be rotated.
  const vb::Result<double> utc = epoch_utc_days(state.epoch);
  const double t = utc.ok() ? utc.value() : std::numeric_limits<double>::quiet_NaN();
  Motion current{as_array(state.position), as_array(state.velocity)};
  for (int i = 0; i < chain.length; ++i) {
    Motion next;  // zero-filled: an output libsaal leaves untouched reads as zeros, never stale data
    chain.steps[static_cast<std::size_t>(i)](t, current, next);
    current = next;
  }
  CartesianState out = state;
  out.position = as_vector(current.position);
  out.velocity = as_vector(current.velocity);
  out.frame = target;
  return out;
}

}  // namespace vorantis
