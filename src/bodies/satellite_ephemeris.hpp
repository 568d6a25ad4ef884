// A satellite's SGP4 states over a span, sampled into an external ephemeris.
#pragma once

#include <optional>
#include <vector>

#include "binding/vb/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/ephemeris/ephemeris.hpp"
#include "src/elements/ephemeris/sampled_state.hpp"

namespace vorantis {

// How a span is sampled: the step capped at a quarter of the span, or the start alone when the
// span is empty or runs backwards.
struct EphemerisSampling {
  double step = 0.0;  // days
  bool start_only = false;
};

// Checks the sampling and works out its step: the ValueErrors of sampling_point_count, for the
// step as given and for the capped one. The span is measured with the start converted to the
// end's time system; a conversion libsaal refuses is an internal abort.
vb::Result<EphemerisSampling> ephemeris_sampling(const Epoch& start, const Epoch& end, double step_days);

// Points at start, start + step, ... up to the end day count (1e-10 day of slack), from SGP4 at
// each day count read as UTC. Absent without a propagator or when SGP4 has no state at a sample
// time; the errors of ephemeris_sampling otherwise. libsaal refusing a point is an internal abort.
// The satellite is only read: callable from pool workers, one satellite per worker.
vb::Result<std::optional<Ephemeris>> satellite_get_ephemeris(const Satellite& satellite, const Epoch& start,
                                                             const Epoch& end, double step_days);

// The sampling itself, for callers that have checked it once for several satellites. When `nodes`
// is given, it receives every state stored, at its UTC day count, in the order stored.
std::optional<Ephemeris> satellite_sample_ephemeris(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling,
                                                    std::vector<SampledState>* nodes = nullptr);

}  // namespace vorantis
