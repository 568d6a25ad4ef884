// Epoch from and to its text and calendar forms. Every form reads the count as a UTC day count,
// whatever the label says: none of them converts the time system.
#pragma once

#include <string>

#include "src/foundation/outcome.hpp"
#include "src/time/epoch.hpp"
#include "src/time/time_components.hpp"

namespace vorantis {

inline Epoch epoch_from_days_since_1950(double days_since_1950, TimeSystem time_system) {
  return Epoch{days_since_1950, time_system};
}

// A text with a NUL byte, or a malformed ISO text, is a ValueError (as TimeComponents.from_iso).
vb::Result<Epoch> epoch_from_iso(std::string iso, TimeSystem time_system);
// libsaal's count for the first 512 bytes of the text, unchecked (NaN when it cannot read it).
vb::Result<Epoch> epoch_from_dtg(std::string dtg, TimeSystem time_system);
Epoch epoch_from_time_components(TimeComponents components, TimeSystem time_system);

// libsaal's texts as written, not trimmed ("" when the count cannot be written).
std::string epoch_to_dtg_20(const Epoch& epoch);
std::string epoch_to_dtg_19(const Epoch& epoch);
std::string epoch_to_dtg_17(const Epoch& epoch);
std::string epoch_to_dtg_15(const Epoch& epoch);

// All fields zero when libsaal cannot take the count apart.
TimeComponents epoch_to_time_components(const Epoch& epoch);
// The ISO text of epoch_to_time_components.
std::string epoch_iso_text(const Epoch& epoch);
// The epoch in an error text: its ISO text, or "day count <count>" where libsaal cannot take the
// count apart (NaN, infinite, beyond the calendar), which epoch_iso_text would show as
// 0000-00-00T00:00:00.000 and so hide the fault.
std::string epoch_message_text(const Epoch& epoch);
// Day of the year with its fraction (1.0 at 0h on January 1); 0 when libsaal refuses the count.
double epoch_day_of_year(const Epoch& epoch);

inline double epoch_days_since_1950(const Epoch& epoch) { return epoch.days_since_1950; }
inline TimeSystem epoch_time_system(const Epoch& epoch) { return epoch.time_system; }

}  // namespace vorantis
