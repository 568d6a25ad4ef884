#include "src/bodies/constellation_operations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include "src/foundation/thread_pool.hpp"
#include "src/bodies/satellite_plot_data.hpp"
#include "src/bodies/satellite_screening.hpp"
#include "src/bodies/satellite_span_blocks.hpp"
#include "src/ephemeris/apsis_prefilter.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
#include "src/propagation/sampled_states.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// Runs produce(key, member) for every member on the pool and labels each result with its key.
template <class V, class F>
KeyedResults<V> keyed_over_members(const Constellation& constellation, F&& produce) {
  const ConstMemberList members = constellation_members(constellation);
  std::vector<std::optional<V>> slots(members.size());
  vb::pool::parallel_for(members.size(), [&](std::size_t i) { slots[i] = produce(*members[i].second); });
  KeyedResults<V> results;
  results.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i)
    if (slots[i]) results.emplace_back(members[i].first, std::move(*slots[i]));
  return results;
}

// Members per libsaal call for the states at one epoch: enough to pay for the call and the set
// look-ups, few enough that every core gets batches of a 10,000-member catalog.
constexpr std::size_t kStatesPerBatch = 256;

}  // namespace

double ephemeris_interpolation_error(const Satellite& satellite, const Ephemeris& ephemeris,
                           const std::vector<SampledState>& nodes) {
  if (nodes.size() < 2) return 0.0;
  if (!satellite.propagator) return std::numeric_limits<double>::quiet_NaN();
  double worst = 0.0;
  bool complete = true;
  SampledStates halfway(*satellite.propagator, [&](double t, const CartesianState& own) {
    const vb::Result<EphemerisPoint> read = ext_eph_state_at(ephemeris.key, t);
    if (!read.ok()) {
      complete = false;
      return;
    }
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double d = read.value().position[k] - as_array(own.position)[k];
      d2 += d * d;
    }
    worst = std::max(worst, std::sqrt(d2));
  });
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (!halfway.add(nodes[i - 1].ds50 + 0.5 * (nodes[i].ds50 - nodes[i - 1].ds50))) return std::numeric_limits<double>::quiet_NaN();
  if (!halfway.finish() || !complete) return std::numeric_limits<double>::quiet_NaN();
  return worst;
}

namespace {

// The member's radii over the span must come within the threshold of the given satellite's:
// first its half-hourly bounds, which set most members aside, then its ten-minute ones (over the
// part of the span SGP4 covers). A member without ten-minute bounds has no state at the start, so
// there is nothing to search.
bool radii_pass(const RadiusBounds& primary, const Satellite& member, const Epoch& start, const Epoch& end,
                const EphemerisSampling& sampling, double distance_threshold) {
  const std::optional<RadiusBounds> coarse = satellite_coarse_radius_bounds(member, start, end);
  if (coarse && apsis_prefilter(primary, *coarse, distance_threshold) == ApsisPrefilter::Reject) return false;
  const std::optional<RadiusBounds> fine = satellite_radius_bounds(member, start, end, sampling);
  return fine && apsis_prefilter(primary, *fine, distance_threshold) == ApsisPrefilter::Pass;
}

}  // namespace

std::vector<MemberEphemeris> constellation_member_ephemerides(const Constellation& constellation,
                                                              const Epoch& start, const Epoch& end,
                                                              const EphemerisSampling& sampling,
                                                              bool with_tracks, WhereSgp4Stops stops) {
  const ConstMemberList members = constellation_members(constellation);
  return vb::pool::ordered_collect<MemberEphemeris>(members.size(), [&](std::size_t i) -> std::optional<MemberEphemeris> {
    const Satellite& satellite = *members[i].second;
    std::vector<SampledState> nodes;
    std::optional<Ephemeris> ephemeris =
        satellite_sample_ephemeris(satellite, start, end, sampling, with_tracks ? &nodes : nullptr, stops);
    if (!ephemeris) return std::nullopt;
    SieveTrack track;
    if (with_tracks)
      track = sieve_track(nodes, satellite_periapsis(satellite), ephemeris_interpolation_error(satellite, *ephemeris, nodes));
    return MemberEphemeris{std::move(*ephemeris), &satellite, track};
  });
}

KeyedResults<std::optional<CartesianState>> constellation_states_at(const Constellation& constellation,
                                                                    const Epoch& epoch) {
  const std::shared_ptr<const MemberIndex> index = constellation_member_index(constellation);
  const ConstMemberList& members = index->members;
  // An epoch without a UTC count is an instant no member has a state at.
  const vb::Result<double> utc = epoch_utc_days(epoch);
  std::vector<int64_t> keys;
  std::vector<std::size_t> owners;  // the member index of each key
  if (utc.ok()) {
    keys.reserve(members.size());
    owners.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      const MemberSet& set = index->sets[i];
      if (set.kind == MemberSet::kNoPropagator) continue;
      if (set.kind == MemberSet::kOsculating) vb::abort(kOsculatingNotImplemented);
      keys.push_back(set.key);
      owners.push_back(i);
    }
  }
  // Many registrations at one time per libsaal call. The batches are cut by index, never by the
  // pool, so every set meets the vector kernel in the same lane whatever the thread count.
  const double utc_days = utc.ok() ? utc.value() : 0.0;
  const std::span<const double> times(&utc_days, 1);
  KeyedResults<std::optional<CartesianState>> results;
  results.reserve(members.size());
  for (const std::string& key : index->keys) results.emplace_back(&key, std::nullopt);
  const std::size_t batches = (keys.size() + kStatesPerBatch - 1) / kStatesPerBatch;
  vb::pool::parallel_for(batches, [&](std::size_t batch) {
    const std::size_t first = batch * kStatesPerBatch;
    const std::size_t count = std::min(kStatesPerBatch, keys.size() - first);
    std::vector<std::optional<CartesianState>> found = sgp4_sets_states_at(std::span(keys).subspan(first, count), times);
    for (std::size_t k = 0; k < count; ++k) {
      // The state carries the epoch as given, as a member's own state does.
      if (found[k]) found[k]->epoch = epoch;
      results[owners[first + k]].second = std::move(found[k]);
    }
  });
  return results;
}

vb::Result<KeyedResults<std::optional<Ephemeris>>> constellation_ephemerides(const Constellation& constellation,
                                                                             const Epoch& start, const Epoch& end,
                                                                             double step_days) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, step_days);
  if (!sampling.ok()) return std::move(sampling).error();
  const EphemerisSampling& s = sampling.value();
  const std::size_t per_member =
      s.start_only ? 1 : sampling_point_count(start.days_since_1950, end.days_since_1950, s.step).value();
  vb::Result<std::size_t> total = sampling_total_point_count(per_member, constellation.satellites.size());
  if (!total.ok()) return std::move(total).error();
  return keyed_over_members<std::optional<Ephemeris>>(constellation, [&](const Satellite& satellite) {
    return std::optional(satellite_sample_ephemeris(satellite, start, end, sampling.value()));
  });
}

vb::Result<KeyedResults<OrbitPlotData>> constellation_plot_data(const Constellation& constellation,
                                                                const Epoch& start, const Epoch& end,
                                                                double step_days) {
  vb::Result<std::size_t> count = sampling_point_count(start.days_since_1950, end.days_since_1950, step_days);
  if (!count.ok()) return std::move(count).error();
  vb::Result<std::size_t> total = sampling_total_point_count(count.value(), constellation.satellites.size());
  if (!total.ok()) return std::move(total).error();
  return keyed_over_members<OrbitPlotData>(constellation, [&](const Satellite& satellite) {
    return satellite_get_plot_data(satellite, start, end, step_days);
  });
}

Constellation constellation_step_to_epoch(Constellation& constellation, const Epoch& epoch) {
  // The members change in place, and their sets with them.
  constellation.index.forget();
  std::vector<std::pair<const std::string*, Satellite*>> members;
  members.reserve(constellation.satellites.size());
  for (auto& [key, satellite] : constellation.satellites) members.emplace_back(&key, &satellite);
  // Each worker changes only the member it was handed.
  std::vector<std::optional<Satellite>> stepped(members.size());
  vb::pool::parallel_for(members.size(), [&](std::size_t i) {
    Satellite& satellite = *members[i].second;
    if (satellite_step_to_epoch(satellite, epoch).ok()) stepped[i] = satellite.clone();
  });
  Constellation result;
  result.name = constellation.name;
  result.satellites.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i)
    if (stepped[i]) result.satellites.emplace(*members[i].first, std::move(*stepped[i]));
  return result;
}

vb::Result<CloseApproachReport> constellation_close_approach_report_vs_one(const Constellation& constellation,
                                                                           const Satellite& satellite,
                                                                           const Epoch& start, const Epoch& end,
                                                                           double distance_threshold) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, kCloseApproachStep);
  if (!sampling.ok()) return std::move(sampling).error();
  CloseApproachReport report = close_approach_report_new(start, end, distance_threshold);
  // A satellite without a Keplerian state is never paired.
  if (span_runs_backwards(start, end) || !satellite.keplerian_state) return report;
  vb::Result<std::optional<SpanBlocks>> planned = span_blocks(start, end, sampling.value());
  if (!planned.ok()) return std::move(planned).error();
  if (!planned.value()) return report;
  const SpanBlocks& blocks = *planned.value();

  // The given satellite's radii over the whole span, from the states its blocks hold; a span of
  // one block keeps that block for the search.
  std::optional<Ephemeris> primary;
  SampledRadiusBounds primary_bounds;
  {
    SatelliteSpanBlocks sampled(satellite, blocks);
    std::vector<SampledState> nodes;
    for (std::size_t k = 0; k < blocks.count(); ++k) {
      nodes.clear();
      std::optional<Ephemeris> block = sampled.next(&nodes);
      // No state at the start: no approach. Past a block where SGP4 stopped, nothing more.
      if (!block && k == 0) return report;
      if (!block) break;
      // Each block after the first begins on the sample the one before ended on.
      for (std::size_t j = k == 0 ? 0 : 1; j < nodes.size(); ++j) primary_bounds.add(nodes[j]);
      if (blocks.count() == 1) primary = std::move(block);
    }
  }
  const RadiusBounds primary_radii = primary_bounds.bounds();

  const ConstMemberList members = constellation_members(constellation);
  std::vector<char> passes(members.size(), 0);
  vb::pool::parallel_for(members.size(), [&](std::size_t i) {
    const Satellite& member = *members[i].second;
    passes[i] = member.keplerian_state &&
                radii_pass(primary_radii, member, start, end, sampling.value(), distance_threshold);
  });
  std::vector<std::size_t> searched;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (passes[i]) searched.push_back(i);
  std::vector<SatelliteSpanBlocks> member_blocks;
  member_blocks.reserve(searched.size());
  for (std::size_t i : searched) member_blocks.emplace_back(*members[i].second, blocks);
  std::vector<std::optional<CloseApproach>> closest(searched.size());
  std::vector<char> sampled(searched.size(), 1);

  // Block after block, every member against the given satellite's block, while the next one of
  // those is sampled beside them (task 0).
  SatelliteSpanBlocks primary_blocks(satellite, blocks);
  if (!primary) primary = primary_blocks.next();
  for (std::size_t k = 0; k < blocks.count(); ++k) {
    // Past the block where the given satellite's SGP4 stopped there is nothing to search against.
    if (!primary) break;
    const SampleRun run = blocks.run(k);
    std::optional<Ephemeris> following;
    vb::pool::parallel_for(searched.size() + 1, [&](std::size_t task) {
      if (task == 0) {
        if (k + 1 < blocks.count()) following = primary_blocks.next();
        return;
      }
      const std::size_t j = task - 1;
      if (!sampled[j]) return;
      const Satellite& member = *members[searched[j]].second;
      const std::optional<Ephemeris> secondary = member_blocks[j].next();
      if (!secondary) {
        // The member had no state at the start, or SGP4 stopped it in an earlier block, whose
        // approaches stand.
        sampled[j] = 0;
        return;
      }
      keep_closer(closest[j], ephemeris_close_approach_over_runs(*primary, *secondary, distance_threshold, blocks.scan,
                                                                 std::span(&run, 1),
                                                                 satellite_pair_propagators(satellite, member)));
    });
    primary = std::move(following);
  }
  for (std::size_t j = 0; j < searched.size(); ++j)
    if (closest[j]) report.close_approaches.push_back(std::move(*closest[j]));
  return report;
}

}  // namespace vorantis
