// Propagation of a registration into the library's output forms, and the failure texts every
// propagating function shares.
#pragma once

#include <cstdint>
#include <string_view>

#include "sgp4/sgp4_entry.hpp"

namespace saal {

// When a propagation is asked for: minutes since epoch and the matching UTC day count.
struct PropagationTime {
  double tsince = 0.0;
  double ds50 = 0.0;
};

// Time types of Sgp4PropAll.
inline constexpr int32_t kMinutesSinceEpoch = 0;
inline constexpr int32_t kDs50Utc = 1;

// Minutes since the entry's epoch of a UTC day count (not finite when the count is not).
double minutes_since_epoch(const Sgp4Entry& entry, double ds50);

// Resolves t of the given time type for the entry; on failure sets "<fn>: ..." and gives false.
bool resolve_time(std::string_view fn, const Sgp4Entry& entry, int32_t time_type, double t,
                  PropagationTime& time);

// Sets "<fn>: key <K>: SGP4 error <c> (<meaning>) at ds50 <D>" (or the limit text) and returns 1.
int32_t report_sgp4_error(std::string_view fn, int64_t key, int error, double ds50);

// The whole output table of Sgp4PropAll (64 slots) for a successful propagation.
void fill_output_table(const sgp4::State& state, PropagationTime time, double out[64]);

}  // namespace saal
