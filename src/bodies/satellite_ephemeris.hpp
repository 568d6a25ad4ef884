// A satellite's SGP4 states over a span, sampled into an external ephemeris.
#pragma once

#include <optional>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/ephemeris/ephemeris.hpp"
#include "src/ephemeris/sampled_state.hpp"

namespace vorantis {

// How a span is sampled: the step capped at a quarter of the span, or the start alone when the
// span is empty or runs backwards.
struct EphemerisSampling {
  double step = 0.0;  // days
  bool start_only = false;
};

// The UTC day counts of a span's ends. Ephemerides are sampled and stored at UTC counts, so a
// span given in any time system covers the instants it names. The errors of epoch_to_system.
struct UtcSpan {
  double start = 0.0;
  double end = 0.0;
};
vb::Result<UtcSpan> ephemeris_utc_span(const Epoch& start, const Epoch& end);

// Checks the sampling and works out its step: the ValueErrors of sampling_point_count, for the
// step as given and for the capped one. The span is measured between the UTC counts of its ends;
// a conversion libsaal refuses is its RuntimeError.
vb::Result<EphemerisSampling> ephemeris_sampling(const Epoch& start, const Epoch& end, double step_days);

// Points at the UTC counts start, start + step, ... up to the end (1e-10 day of slack), from SGP4
// at each. Absent without a propagator, when SGP4 has no state at a sample time, or when an end
// has no UTC count; the errors of ephemeris_sampling otherwise. libsaal refusing a point is an
// internal abort. The satellite is only read: callable from pool workers, one satellite per worker.
vb::Result<std::optional<Ephemeris>> satellite_get_ephemeris(const Satellite& satellite, const Epoch& start,
                                                             const Epoch& end, double step_days);

// What a sampling gives where SGP4 stops part-way through the span (a decaying set). An ephemeris
// handed to a caller covers the span or is absent; a close-approach screening searches the
// satellite over the part SGP4 covers, so it keeps the states before the first time SGP4 cannot
// give (the ephemeris then ends at the last of them).
enum class WhereSgp4Stops { kNoEphemeris, kKeepTheStatesBefore };

// The sampling itself, for callers that have checked it once for several satellites. When `nodes`
// is given, it receives every state stored, at its UTC day count, in the order stored. Absent
// without a state at the start, whatever `stops` says.
std::optional<Ephemeris> satellite_sample_ephemeris(const Satellite& satellite, const Epoch& start, const Epoch& end,
                                                    const EphemerisSampling& sampling,
                                                    std::vector<SampledState>* nodes = nullptr,
                                                    WhereSgp4Stops stops = WhereSgp4Stops::kNoEphemeris);

}  // namespace vorantis
