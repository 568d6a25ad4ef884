// The all-pairs close-approach report, worked through its span in blocks of scan samples.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "src/bodies/close_approach_candidates.hpp"
#include "src/bodies/constellation_operations.hpp"
#include "src/bodies/satellite_screening.hpp"
#include "src/ephemeris/apsis_prefilter.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/foundation/cancellation.hpp"
#include "src/foundation/thread_pool.hpp"
#include "src/propagation/sampled_states.hpp"

namespace vorantis {
namespace {

// Ephemeris points held at once, all members' over one block together: some tens of MB in the
// store, and blocks long enough that their ends cost nothing beside them.
constexpr std::size_t kPointsPerBlock = 300'000;
// Samples each block's ephemerides reach past its ends: the search reads up to four beyond a run.
constexpr std::size_t kBlockMargin = 6;
// Steps whose radii one worker bounds at a time.
constexpr std::size_t kStepsPerChunk = 4096;
// Slack on the span's end (days), as the sampling loops have it.
constexpr double kEndSlack = 1e-10;

// A member and what one block made of it.
struct BlockMember {
  std::optional<Ephemeris> ephemeris;
  SieveTrack track;
  std::vector<RadiusBounds> step_radii;  // over each step between the block's samples it has
  bool stopped = false;  // SGP4 could not place it at one of the block's samples: none after it
};

// The scan of a span sampled every ten minutes from its start: its samples are the ephemerides'
// own nodes, start + k x ten minutes while they lie before the end (within the slack).
CloseApproachScan scan_from(double start, double end) {
  const auto inside = [&](double k) {
    const double t = start + k * kCloseApproachStep;
    return std::abs(t - end) < kEndSlack || end > t;
  };
  double k = std::max(0.0, std::floor((end - start) / kCloseApproachStep));
  while (k > 0.0 && !inside(k)) k -= 1.0;
  while (inside(k + 1.0)) k += 1.0;
  const auto steps = static_cast<std::size_t>(k);
  return CloseApproachScan{start, start + k * kCloseApproachStep, steps, steps};
}

// The ephemeris' interpolation error over the block, measured over runs of its nodes that share
// their end nodes, side by side: every half-way time is measured once, and the largest is the
// whole block's (NaN where any is).
double block_interpolation_error(const Satellite& satellite, const Ephemeris& ephemeris,
                                 const std::vector<SampledState>& nodes) {
  if (nodes.size() <= kStepsPerChunk) return ephemeris_interpolation_error(satellite, ephemeris, nodes);
  const std::size_t chunks = (nodes.size() - 1 + kStepsPerChunk - 1) / kStepsPerChunk;
  std::vector<double> errors(chunks);
  vb::pool::parallel_for(chunks, [&](std::size_t chunk) {
    const std::size_t first = chunk * kStepsPerChunk;
    const std::size_t last = std::min(nodes.size() - 1, first + kStepsPerChunk);
    const std::vector<SampledState> run(nodes.begin() + static_cast<std::ptrdiff_t>(first),
                                        nodes.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    errors[chunk] = ephemeris_interpolation_error(satellite, ephemeris, run);
  });
  double worst = 0.0;
  for (double e : errors) worst = e == e && worst == worst ? std::max(worst, e) : std::numeric_limits<double>::quiet_NaN();
  return worst;
}

// The member's ephemeris at the scan's samples of the block and kBlockMargin samples either side
// (the search reads a run's neighbouring samples too, and places a minimum near the block's ends as
// the whole scan would), every state also kept as a node, up to the first sample SGP4 cannot place
// it at. It has stopped when that sample lies inside the block itself: no later block need look at
// it. Absent without a state at the first sample.
BlockMember sample_block(const Satellite& satellite, const CloseApproachScan& scan, const SampleRun& block) {
  BlockMember out;
  const InertialPropagator& propagator = *satellite.propagator;
  const SampleRun sampled{block.first > kBlockMargin ? block.first - kBlockMargin : 0,
                          std::min(scan.last, block.last + kBlockMargin)};
  const double first_time = scan.time(sampled.first);
  const std::optional<CartesianState> first = propagator.state_at(Epoch{first_time, TimeSystem::UTC});
  if (!first) return BlockMember{std::nullopt, {}, {}, true};  // its key goes back on the way out
  Ephemeris ephemeris = ephemeris_new(satellite.id, satellite.norad_id, *first);
  std::vector<SampledState> nodes;
  nodes.reserve(sampled.last - sampled.first + 1);
  nodes.push_back({first_time, {as_array(first->position), as_array(first->velocity)}});
  SampledStates points(propagator, [&](std::span<const double> times, std::span<const double> pos_vel) {
    vb::Result<void> added = ext_eph_add_points(ephemeris.key, times, pos_vel);
    if (!added.ok()) vb::abort(added.error().message);
    for (std::size_t k = 0; k < times.size(); ++k) {
      const double* s = pos_vel.data() + 6 * k;
      nodes.push_back({times[k], EphemerisPoint{{s[0], s[1], s[2]}, {s[3], s[4], s[5]}}});
    }
  });
  bool complete = true;
  for (std::size_t k = sampled.first + 1; complete && k <= sampled.last; ++k) {
    vb::cancellation::stop_point();
    complete = points.add(scan.time(k));
  }
  complete = points.finish() && complete;
  // The first sample without a state, counted from the sampled run's start.
  const std::size_t reached = sampled.first + nodes.size();
  out.stopped = !complete && reached <= block.last;
  if (reached <= block.first) {
    out.stopped = true;
    return out;  // no state inside the block itself
  }
  out.track = sieve_track(nodes, satellite_periapsis(satellite), block_interpolation_error(satellite, ephemeris, nodes));
  // The radii over each of the block's own steps that it has states for, each on its own, so that
  // a few members over a long block still share the cores.
  const std::size_t own = block.first - sampled.first;
  const std::size_t steps = std::min(block.last, reached - 1) - block.first;
  out.step_radii.resize(steps);
  const std::size_t chunks = (steps + kStepsPerChunk - 1) / kStepsPerChunk;
  vb::pool::parallel_for(chunks, [&](std::size_t chunk) {
    const std::size_t last = std::min(steps, (chunk + 1) * kStepsPerChunk);
    for (std::size_t k = chunk * kStepsPerChunk; k < last; ++k)
      out.step_radii[k] = sampled_radius_bounds(std::span(nodes).subspan(own + k, 2));
  });
  out.ephemeris.emplace(std::move(ephemeris));
  return out;
}

// The member ephemeris that reaches furthest (the first of those that reach equally far).
const Ephemeris& longest_ephemeris(const std::vector<MemberEphemeris>& members) {
  const Ephemeris* longest = &members.front().ephemeris;
  double furthest = -std::numeric_limits<double>::infinity();
  for (const MemberEphemeris& member : members) {
    const vb::Result<std::pair<double, double>> span = ext_eph_start_end(member.ephemeris.key);
    if (span.ok() && span.value().second > furthest) {
      furthest = span.value().second;
      longest = &member.ephemeris;
    }
  }
  return *longest;
}

// A pair's closest approach so far, by the members' places in the list.
struct Found {
  uint32_t primary = 0, secondary = 0;
  CloseApproach approach;
};

// Merges a later block's approaches into the earlier ones: of one pair the earlier stays unless the
// later is strictly closer, as within one search.
void merge_found(std::vector<Found>& found, std::vector<Found>&& later) {
  if (found.empty()) {
    found = std::move(later);
    return;
  }
  std::vector<Found> merged;
  merged.reserve(found.size() + later.size());
  auto a = found.begin(), b = later.begin();
  const auto key = [](const Found& f) { return std::pair(f.primary, f.secondary); };
  while (a != found.end() || b != later.end()) {
    if (b == later.end() || (a != found.end() && key(*a) < key(*b))) {
      merged.push_back(std::move(*a++));
    } else if (a == found.end() || key(*b) < key(*a)) {
      merged.push_back(std::move(*b++));
    } else {
      merged.push_back(b->approach.distance < a->approach.distance ? std::move(*b) : std::move(*a));
      ++a, ++b;
    }
  }
  found = std::move(merged);
}

}  // namespace

vb::Result<CloseApproachReport> constellation_close_approach_report_vs_many(const Constellation& constellation,
                                                                            const Epoch& start, const Epoch& end,
                                                                            double distance_threshold) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, kCloseApproachStep);
  if (!sampling.ok()) return std::move(sampling).error();
  CloseApproachReport report = close_approach_report_new(start, end, distance_threshold);
  if (span_runs_backwards(start, end)) return report;

  // A member without a propagator has no ephemeris, and one without a Keplerian state is never paired.
  std::vector<const Satellite*> listed;
  for (const auto& [key, satellite] : constellation_members(constellation))
    if (satellite->propagator && satellite->keplerian_state) listed.push_back(satellite);
  if (listed.size() < 2) return report;

  // A span shorter than four steps is sampled at a quarter of itself, as every ephemeris of it is:
  // one block, the members' own ephemerides.
  if (sampling.value().start_only || sampling.value().step != kCloseApproachStep) {
    vb::Result<std::size_t> total = sampling_total_point_count(5, listed.size());
    if (!total.ok()) return std::move(total).error();
    std::vector<MemberEphemeris> members = constellation_member_ephemerides(
        constellation, start, end, sampling.value(), true, WhereSgp4Stops::kKeepTheStatesBefore);
    std::erase_if(members, [](const MemberEphemeris& m) { return !m.satellite->keplerian_state; });
    if (members.size() < 2) return report;
    // Every member was sampled at the same times, each up to the end or to where SGP4 stopped, so the
    // scan of the longest is every pair's: a pair's search ends where either member's states do.
    vb::Result<std::optional<CloseApproachScan>> scan = close_approach_scan(longest_ephemeris(members));
    if (!scan.ok()) return std::move(scan).error();
    if (!scan.value()) return report;
    std::vector<ScreenedMember> screened;
    for (const MemberEphemeris& m : members) screened.push_back(ScreenedMember{&*m.satellite->propagator, m.track, {}, false});
    const SampleRun whole{0, scan.value()->last};
    const std::vector<CandidatePair> candidates =
        close_approach_candidates(screened, *scan.value(), whole, distance_threshold);
    report.close_approaches =
        vb::pool::ordered_collect<CloseApproach>(candidates.size(), [&](std::size_t k) -> std::optional<CloseApproach> {
          const CandidatePair& pair = candidates[k];
          const MemberEphemeris& a = members[pair.primary];
          const MemberEphemeris& b = members[pair.secondary];
          return ephemeris_close_approach_over_runs(a.ephemeris, b.ephemeris, distance_threshold, *scan.value(),
                                                    pair.runs, satellite_pair_propagators(*a.satellite, *b.satellite));
        });
    return report;
  }

  vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  if (!utc.ok()) return std::move(utc).error();
  const CloseApproachScan scan = scan_from(utc.value().start, utc.value().end);
  // Consecutive blocks share their boundary sample, so every step of the scan lies in one block.
  const std::size_t steps_per_block = std::max<std::size_t>(1, kPointsPerBlock / listed.size());
  vb::Result<std::size_t> held =
      sampling_total_point_count(std::min(steps_per_block, scan.last) + 1 + 2 * kBlockMargin, listed.size());
  if (!held.ok()) return std::move(held).error();

  std::vector<char> stopped(listed.size(), 0);
  std::vector<Found> found;
  for (std::size_t first = 0;;) {
    const SampleRun block{first, std::min(scan.last, first + steps_per_block)};
    std::vector<BlockMember> sampled(listed.size());
    vb::pool::parallel_for(listed.size(), [&](std::size_t i) {
      if (!stopped[i]) sampled[i] = sample_block(*listed[i], scan, block);
    });
    std::vector<uint32_t> placed;  // the members with an ephemeris of the block, by list place
    std::vector<ScreenedMember> screened;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (sampled[i].stopped) stopped[i] = 1;
      if (!sampled[i].ephemeris) continue;
      placed.push_back(static_cast<uint32_t>(i));
      screened.push_back(ScreenedMember{&*listed[i]->propagator, sampled[i].track, sampled[i].step_radii, true});
    }
    std::vector<CandidatePair> candidates = close_approach_candidates(screened, scan, block, distance_threshold);
    std::vector<std::optional<CloseApproach>> approaches(candidates.size());
    vb::pool::parallel_for(candidates.size(), [&](std::size_t k) {
      const CandidatePair& pair = candidates[k];
      const uint32_t a = placed[pair.primary], b = placed[pair.secondary];
      approaches[k] = ephemeris_close_approach_over_runs(*sampled[a].ephemeris, *sampled[b].ephemeris,
                                                         distance_threshold, scan, pair.runs,
                                                         satellite_pair_propagators(*listed[a], *listed[b]));
    });
    // What the block held is let go before its approaches join the others.
    sampled.clear();
    sampled.shrink_to_fit();
    std::vector<Found> in_block;
    in_block.reserve(static_cast<std::size_t>(std::count_if(approaches.begin(), approaches.end(),
                                                            [](const auto& a) { return a.has_value(); })));
    for (std::size_t k = 0; k < candidates.size(); ++k)
      if (approaches[k])
        in_block.push_back(Found{placed[candidates[k].primary], placed[candidates[k].secondary], std::move(*approaches[k])});
    approaches.clear();
    approaches.shrink_to_fit();
    candidates.clear();
    candidates.shrink_to_fit();
    merge_found(found, std::move(in_block));
    if (block.last >= scan.last) break;
    first = block.last;
  }
  report.close_approaches.reserve(found.size());
  for (Found& f : found) report.close_approaches.push_back(std::move(f.approach));
  return report;
}

}  // namespace vorantis
