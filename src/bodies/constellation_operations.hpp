// The operations over every member of a constellation, run member by member (or pair by pair) on
// the process-wide pool. Each result is written into its own slot by index and the slots are read
// in member order afterwards, so the output never depends on the number of threads. A member that
// has no propagator, or no state where one is needed, gives an absent value or is left out; an
// internal abort in a worker ends the whole operation after every partial result has been
// released.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/constellation.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/ephemeris/close_approach_sieve.hpp"
#include "src/ephemeris/ephemeris.hpp"
#include "src/elements/orbit_plot_data.hpp"
#include "src/events/close_approach_report.hpp"

namespace vorantis {

// Results labelled with the key of the member they belong to, in member order. The keys are the
// constellation's own, read in place: the results live no longer than the call that borrows it.
template <class V>
using KeyedResults = std::vector<std::pair<const std::string*, V>>;

// A member's ephemeris with the member it was sampled from, so whatever a search needs of the
// satellite is read from the member itself rather than looked up again by id.
struct MemberEphemeris {
  Ephemeris ephemeris;
  const Satellite* satellite = nullptr;
  SieveTrack track;  // filled only when asked for
};

// The ephemerides of every member that has one under the checked sampling, in member order, made
// in parallel; the searches over members (close approaches, horizon accesses) start from these.
// With `with_tracks`, each also carries what the close-approach sieve needs of its track; `stops`
// says what a member that SGP4 stops part-way gives.
std::vector<MemberEphemeris> constellation_member_ephemerides(const Constellation& constellation,
                                                              const Epoch& start, const Epoch& end,
                                                              const EphemerisSampling& sampling,
                                                              bool with_tracks = false,
                                                              WhereSgp4Stops stops = WhereSgp4Stops::kNoEphemeris);

// The largest distance between the ephemeris' interpolated position and SGP4's own half-way
// between neighbouring nodes (the stored states); NaN when either cannot be had there. SGP4 places
// every half-way time through the batch path, a block of times per call, so the cost grows with
// the span alone (a resonant deep-space set walks its resonance once per block, not once per time).
double ephemeris_interpolation_error(const Satellite& satellite, const Ephemeris& ephemeris,
                                     const std::vector<SampledState>& nodes);

// Every member's TEME state at the epoch's instant (its UTC day count), labelled with the epoch
// as given; absent without a propagator or where SGP4 has no state. The members go to libsaal many
// at a time, so each state is the member's own state_at to 1e-9 km, and the same bits whatever the
// number of threads.
KeyedResults<std::optional<CartesianState>> constellation_states_at(const Constellation& constellation,
                                                                    const Epoch& epoch);

// Every member's ephemeris over the span; absent where satellite_sample_ephemeris gives none. The
// sampling is checked once for all members (the errors of ephemeris_sampling), and so is the
// call's total (sampling_total_point_count).
vb::Result<KeyedResults<std::optional<Ephemeris>>> constellation_ephemerides(const Constellation& constellation,
                                                                             const Epoch& start, const Epoch& end,
                                                                             double step_days);

// Every member's plot data over the span; members without any are left out. The sampling is
// checked once for all members (the errors of sampling_point_count), and so is the call's total
// (sampling_total_point_count).
vb::Result<KeyedResults<OrbitPlotData>> constellation_plot_data(const Constellation& constellation,
                                                                const Epoch& start, const Epoch& end,
                                                                double step_days);

// Steps every stored member to the epoch's instant in place, and returns a constellation of the same
// name holding copies of the members that stepped; the others keep whatever their failed step
// left and are not in the result.
Constellation constellation_step_to_epoch(Constellation& constellation, const Epoch& epoch);

// The given satellite against every member (itself or a copy of it included) over ten-minute
// samples, a block of them at a time (satellite_span_blocks.hpp): the apsis prefilter over the
// whole span first, then, block after block, each member that passed against the given
// satellite's block, whose next block is sampled meanwhile. What the call holds does not grow with
// the span, and every member's approach is the one its pair search gives. A given satellite
// without a state at the start gives a report without approaches; a satellite SGP4 stops part-way
// is searched over the states before its failure.
vb::Result<CloseApproachReport> constellation_close_approach_report_vs_one(const Constellation& constellation,
                                                                           const Satellite& satellite,
                                                                           const Epoch& start, const Epoch& end,
                                                                           double distance_threshold);

// Every pair of members that have a ten-minute ephemeris (up to where SGP4 stops, for a member it
// stops part-way) and a Keplerian state, each unordered pair once with the earlier member in the
// list as primary, ordered by primary and then by secondary: the report the pairwise searches give. Each member's state travels beside its
// ephemeris, so nothing is looked up by key. Only the pairs, and the parts of the span, that the
// spatial screening (close_approach_candidates) keeps are searched; it drops only what the search
// could not report, so the cost grows with members times samples rather than with the pairs. The
// span is worked through in blocks of samples, every member's ephemeris made for one block at a
// time and released after it, so memory does not grow with the span; the points one block holds
// are checked against the sampling cap (sampling_total_point_count) before any work. Defined in
// constellation_all_pairs.cpp.
vb::Result<CloseApproachReport> constellation_close_approach_report_vs_many(const Constellation& constellation,
                                                                            const Epoch& start, const Epoch& end,
                                                                            double distance_threshold);

}  // namespace vorantis
