// Moving an Epoch between time systems, and what needs that move: Greenwich angles (through UT1)
// and the difference of two epochs.
#pragma once

#include "src/foundation/outcome.hpp"
#include "src/time/epoch.hpp"
#include "src/time/time_span.hpp"

namespace vorantis {

// The same instant labelled `target`. Same system: the count unchanged. UTC, TAI and TT convert
// directly (TT = TAI + 32.184 s both ways); a UT1 count is first taken back to UTC or TAI by
// inverting libsaal's forward conversion. NaN and infinite counts are returned unchanged (an
// offset cannot move them). A libsaal failure on a finite count is a RuntimeError
// "<source> to <target> conversion failed: <libsaal's text>".
vb::Result<Epoch> epoch_to_system(const Epoch& epoch, TimeSystem target);

// The UTC day count of the epoch's instant: the count libsaal's SGP4, external ephemerides and
// Earth rotation read, whatever the epoch's label. Every operation that hands a caller's epoch to
// libsaal goes through here, so that a TAI, TT or UT1 epoch means the same instant as the UTC
// epoch it converts to. The errors of epoch_to_system.
vb::Result<double> epoch_utc_days(const Epoch& epoch);

// Greenwich sidereal angles (radians) of the epoch's instant, converted to UT1 first. A failed
// conversion ends the call with an internal abort carrying the conversion text.
double epoch_fk4_greenwich_angle(const Epoch& epoch);
double epoch_fk5_greenwich_angle(const Epoch& epoch);

// left - right in days, `right` first converted to the left's time system (a failure aborts).
TimeSpan epoch_difference(const Epoch& left, const Epoch& right);

}  // namespace vorantis
