/*
 * Backs the Python-facing TimeComponents calls. The ISO reader refuses a text with a NUL byte
 * before the shared lenient parser sees it, and the ISO writer and repr reuse the shared text
 * helpers. Equality compares the five integer fields exactly and the second within a tolerance.
 */
#include "src/time/time_components_methods.hpp"

#include <cmath>

#include "src/saal/get_set_string/text_argument.hpp"
#include "src/time/iso_text.hpp"

namespace vorantis {
namespace {

// The double epsilon, 2^-52, used as an absolute gap: below one second it absorbs rounding, but
// from 1 s up adjacent doubles are already at least 2^-52 apart, so 30.0 equals only 30.0 itself.
constexpr double kSecondTolerance = 2.220446049250313e-16;

bool same_integers(const TimeComponents& a, const TimeComponents& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

}  // namespace

vb::Result<TimeComponents> time_components_from_iso_argument(std::string iso) {
  if (auto refused = refuse_nul_byte(iso, "iso"); !refused.ok()) return std::move(refused).error();
  return time_components_from_iso(iso);
}

std::string time_components_to_iso(const TimeComponents& components) { return time_components_iso_text(components); }

std::string time_components_repr(const TimeComponents& c) {
  return "TimeComponents(year=" + std::to_string(c.year) + ", month=" + std::to_string(c.month) +
         ", day=" + std::to_string(c.day) + ", hour=" + std::to_string(c.hour) + ", minute=" + std::to_string(c.minute) +
         ", second=" + shortest_fixed_decimal(c.second) + ")";
}

bool time_components_equal(const TimeComponents& a, const TimeComponents& b) {
  return same_integers(a, b) && std::fabs(a.second - b.second) < kSecondTolerance;
}

bool time_components_not_equal(const TimeComponents& a, const TimeComponents& b) {
  return !same_integers(a, b) || std::fabs(a.second - b.second) >= kSecondTolerance;
}

}  // namespace vorantis
