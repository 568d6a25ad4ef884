// An external ephemeris of a fixed ground site, the partner of a satellite ephemeris in the
// horizon-access searches.
#pragma once

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/ephemeris/ephemeris.hpp"
#include "src/sites/observatory.hpp"

namespace vorantis {

// The site's TEME positions, with zero velocity, at the sample times of `sampling` (the same
// times a satellite ephemeris takes over the span: UTC counts from the start's), under the site's
// id. libsaal refusing a point is an internal abort. The site is
// only read: callable from pool workers.
Ephemeris observatory_sample_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                       const EphemerisSampling& sampling);

// The same over start..end every `step_days`, capped at a quarter of the span. The ValueErrors of
// ephemeris_sampling for a step or span that could not end.
vb::Result<Ephemeris> observatory_get_ephemeris(const Observatory& site, const Epoch& start, const Epoch& end,
                                                double step_days);

}  // namespace vorantis
