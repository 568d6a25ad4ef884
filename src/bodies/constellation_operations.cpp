#include "src/bodies/constellation_operations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "binding/vb/thread_pool.hpp"
#include "src/bodies/satellite_plot_data.hpp"
#include "src/bodies/satellite_screening.hpp"
#include "src/elements/ephemeris/apsis_prefilter.hpp"
#include "src/elements/ephemeris/close_approach_search.hpp"
#include "src/elements/sampling_guard.hpp"
#include "src/propagation/inertial_propagator_states.hpp"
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

// The tiling of the all-pairs loop: 16 rows share each batch of 64 secondaries' samples (some
// 0.5 MB for a day of ten-minute samples), which stays in a core's cache while the rows use it.
constexpr std::size_t kRowsPerBlock = 16;
constexpr std::size_t kSecondariesPerBatch = 64;

// Members per libsaal call for the states at one epoch: enough to pay for the call and the set
// look-ups, few enough that every core gets batches of a 10,000-member catalog.
constexpr std::size_t kStatesPerBatch = 256;

// The largest distance between the ephemeris' interpolated position and SGP4's own half-way
// between neighbouring samples; NaN when either cannot be had there.
double interpolation_error(const Satellite& satellite, const Ephemeris& ephemeris,
                           const std::vector<SampledState>& nodes) {
  double worst = 0.0;
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const double t = nodes[i - 1].ds50 + 0.5 * (nodes[i].ds50 - nodes[i - 1].ds50);
    const std::optional<CartesianState> own = satellite_state_at(satellite, Epoch{t, TimeSystem::UTC});
    const vb::Result<EphemerisPoint> read = ext_eph_state_at(ephemeris.key, t);
    if (!own || !read.ok()) return std::numeric_limits<double>::quiet_NaN();
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double d = read.value().position[k] - as_array(own->position)[k];
      d2 += d * d;
    }
    worst = std::max(worst, std::sqrt(d2));
  }
  return worst;
}

// A satellite without a Keplerian state is never paired. Radii are not compared here: the mean
// elements' apsides miss SGP4's short-period terms, and the sieve after this test works from the
// members' sampled states, which bound them.
bool prefilter_passes(const Satellite& a, const Satellite& b, double /*distance_threshold*/) {
  return a.keplerian_state && b.keplerian_state;
}

// The member's radii over the span must come within the threshold of the given satellite's:
// first its half-hourly bounds, which set most members aside, then its ten-minute ones. A member
// without ten-minute bounds cannot be sampled over the span, so there is nothing to search.
bool radii_pass(const RadiusBounds& primary, const Satellite& member, const Epoch& start, const Epoch& end,
                const EphemerisSampling& sampling, double distance_threshold) {
  const std::optional<RadiusBounds> coarse = satellite_coarse_radius_bounds(member, start, end);
  if (coarse && apsis_prefilter(primary, *coarse, distance_threshold) == ApsisPrefilter::Reject) return false;
  const std::optional<RadiusBounds> fine = satellite_radius_bounds(member, start, end, sampling);
  return fine && apsis_prefilter(primary, *fine, distance_threshold) == ApsisPrefilter::Pass;
}

// The sampling has been checked for the span, which bounds the search's own step count.
std::optional<CloseApproach> search_pair(const Ephemeris& a, const Ephemeris& b, double distance_threshold) {
  return vb::unwrap(ephemeris_get_close_approach(a, b, distance_threshold));
}

}  // namespace

std::vector<MemberEphemeris> constellation_member_ephemerides(const Constellation& constellation,
                                                              const Epoch& start, const Epoch& end,
                                                              const EphemerisSampling& sampling,
                                                              bool keep_samples) {
  const ConstMemberList members = constellation_members(constellation);
  return vb::pool::ordered_collect<MemberEphemeris>(members.size(), [&](std::size_t i) -> std::optional<MemberEphemeris> {
    const Satellite& satellite = *members[i].second;
    std::vector<SampledState> nodes;
    std::optional<Ephemeris> ephemeris =
        satellite_sample_ephemeris(satellite, start, end, sampling, keep_samples ? &nodes : nullptr);
    if (!ephemeris) return std::nullopt;
    SieveTrack samples;
    if (keep_samples) {
      const double error = interpolation_error(satellite, *ephemeris, nodes);
      samples = sieve_track(std::move(nodes), satellite_periapsis(satellite), error);
    }
    return MemberEphemeris{std::move(*ephemeris), &satellite, std::move(samples)};
  });
}

KeyedResults<std::optional<CartesianState>> constellation_states_at(const Constellation& constellation,
                                                                    const Epoch& epoch) {
  const ConstMemberList members = constellation_members(constellation);
  // An epoch without a UTC count is an instant no member has a state at.
  const vb::Result<double> utc = epoch_utc_days(epoch);
  std::vector<const InertialPropagator*> propagators;
  std::vector<std::size_t> owners;  // the member index of each propagator
  propagators.reserve(members.size());
  owners.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!members[i].second->propagator || !utc.ok()) continue;
    propagators.push_back(&*members[i].second->propagator);
    owners.push_back(i);
  }
  // Many registrations at one time per libsaal call. The batches are cut by index, never by the
  // pool, so every set meets the vector kernel in the same lane whatever the thread count.
  const double utc_days = utc.ok() ? utc.value() : 0.0;
  const std::span<const double> times(&utc_days, 1);
  KeyedResults<std::optional<CartesianState>> results;
  results.reserve(members.size());
  for (const auto& member : members) results.emplace_back(member.first, std::nullopt);
  const std::size_t batches = (propagators.size() + kStatesPerBatch - 1) / kStatesPerBatch;
  vb::pool::parallel_for(batches, [&](std::size_t batch) {
    const std::size_t first = batch * kStatesPerBatch;
    const std::size_t count = std::min(kStatesPerBatch, propagators.size() - first);
    std::vector<std::optional<CartesianState>> found =
        inertial_propagators_states_at(std::span(propagators).subspan(first, count), times);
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
  if (span_runs_backwards(start, end)) return report;
  std::vector<SampledState> primary_nodes;
  const std::optional<Ephemeris> primary =
      satellite_sample_ephemeris(satellite, start, end, sampling.value(), &primary_nodes);
  if (!primary) return report;
  const RadiusBounds primary_radii = sampled_radius_bounds(primary_nodes);
  const ConstMemberList members = constellation_members(constellation);
  report.close_approaches =
      vb::pool::ordered_collect<CloseApproach>(members.size(), [&](std::size_t i) -> std::optional<CloseApproach> {
        const Satellite& member = *members[i].second;
        if (!prefilter_passes(satellite, member, distance_threshold)) return std::nullopt;
        if (!radii_pass(primary_radii, member, start, end, sampling.value(), distance_threshold)) return std::nullopt;
        const std::optional<Ephemeris> secondary = satellite_sample_ephemeris(member, start, end, sampling.value());
        if (!secondary) return std::nullopt;
        return search_pair(*primary, *secondary, distance_threshold);
      });
  return report;
}

vb::Result<CloseApproachReport> constellation_close_approach_report_vs_many(const Constellation& constellation,
                                                                            const Epoch& start, const Epoch& end,
                                                                            double distance_threshold) {
  vb::Result<EphemerisSampling> sampling = ephemeris_sampling(start, end, kCloseApproachStep);
  if (!sampling.ok()) return std::move(sampling).error();
  CloseApproachReport report = close_approach_report_new(start, end, distance_threshold);
  const std::vector<MemberEphemeris> listed =
      constellation_member_ephemerides(constellation, start, end, sampling.value(), true);
  const std::size_t n = listed.size();
  // One row per primary, filled with its secondaries in ascending order. The pool works on blocks
  // of rows, and a block meets the secondaries a batch at a time, so each batch's sampled states
  // are read from memory once for all the rows of the block rather than once per row. Rows of early
  // primaries hold more pairs; the pool's work stealing evens that out.
  std::vector<std::vector<CloseApproach>> rows(n);
  const std::size_t blocks = (n + kRowsPerBlock - 1) / kRowsPerBlock;
  vb::pool::parallel_for(blocks, [&](std::size_t block) {
    const std::size_t first_row = block * kRowsPerBlock;
    const std::size_t last_row = std::min(n, first_row + kRowsPerBlock);
    for (std::size_t batch = first_row + 1; batch < n; batch += kSecondariesPerBatch) {
      const std::size_t batch_end = std::min(n, batch + kSecondariesPerBatch);
      for (std::size_t i = first_row; i < last_row; ++i) {
        const MemberEphemeris& primary = listed[i];
        for (std::size_t j = std::max(batch, i + 1); j < batch_end; ++j) {
          const MemberEphemeris& secondary = listed[j];
          if (!prefilter_passes(*primary.satellite, *secondary.satellite, distance_threshold)) continue;
          if (!sieve_may_come_within(primary.samples, secondary.samples, distance_threshold)) continue;
          if (std::optional<CloseApproach> found =
                  search_pair(primary.ephemeris, secondary.ephemeris, distance_threshold))
            rows[i].push_back(std::move(*found));
        }
      }
    }
  });
  for (std::vector<CloseApproach>& row : rows)
    for (CloseApproach& approach : row) report.close_approaches.push_back(std::move(approach));
  return report;
}

}  // namespace vorantis
