/*
 * Splits a span's samples into blocks of kSpanBlockSteps steps and searches a satellite pair one
 * block at a time. span_blocks fixes the UTC start, the step, the last sample index and the scan
 * over the whole span. SatelliteSpanBlocks::next builds a satellite's ephemeris for the next block
 * and carries the block's last state into the block after it, so neighbouring blocks share their
 * boundary sample. satellite_pair_close_approach_in_blocks calls next on both satellites in step,
 * searches each block's run and keeps the closest result through keep_closer.
 */
#include "src/bodies/satellite_span_blocks.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "src/foundation/cancellation.hpp"
#include "src/bodies/satellite_screening.hpp"
#include "src/ephemeris/sample_times.hpp"

namespace vorantis {

std::size_t SpanBlocks::count() const {
  // Blocks overlap by one sample, so the count is the ceiling of last_sample over kSpanBlockSteps:
  // with last_sample = 2 x kSpanBlockSteps + 1 there are three blocks, and the third covers only
  // the last step. A start-only span (last_sample 0) still has one block.
  return last_sample == 0 ? 1 : (last_sample + kSpanBlockSteps - 1) / kSpanBlockSteps;
}

SampleRun SpanBlocks::samples(std::size_t b) const {
  // The last block is capped at last_sample, so it can be shorter than the others.
  return SampleRun{b * kSpanBlockSteps, std::min((b + 1) * kSpanBlockSteps, last_sample)};
}

// A single block searches the scan's own range, because only spans of several blocks have sample
// indices equal to scan indices.
SampleRun SpanBlocks::run(std::size_t b) const { return count() == 1 ? SampleRun{0, scan.last} : samples(b); }

vb::Result<std::optional<SpanBlocks>> span_blocks(const Epoch& start, const Epoch& end,
                                                  const EphemerisSampling& sampling) {
  using Found = std::optional<SpanBlocks>;
  const vb::Result<UtcSpan> utc = ephemeris_utc_span(start, end);
  // Any failure of ephemeris_utc_span gives no blocks rather than an error.
  if (!utc.ok()) return Found();
  SpanBlocks blocks;
  blocks.start = utc.value().start;
  blocks.step = sampling.step;
  blocks.last_sample = sampling.start_only ? 0 : last_sample_index(utc.value().start, utc.value().end, sampling.step);
  // The scan over the whole span's ephemeris, which runs from its first to its last sample.
  vb::Result<std::optional<CloseApproachScan>> scan =
      close_approach_scan_between(blocks.start, blocks.time(blocks.last_sample));
  // Errors from the scan are passed on as they are, while an absent scan gives no blocks.
  if (!scan.ok()) return std::move(scan).error();
  if (!scan.value()) return Found();
  blocks.scan = *scan.value();
  return Found(blocks);
}

std::optional<Ephemeris> SatelliteSpanBlocks::next(std::vector<SampledState>* nodes) {
  // The counter advances even on a refused call, and once stopped_ is set every later call is
  // absent.
  const std::size_t block = next_block_++;
  if (stopped_ || block >= blocks_.count() || !satellite_.propagator) {
    stopped_ = true;
    return std::nullopt;
  }
  const InertialPropagator& propagator = *satellite_.propagator;
  const SampleRun samples = blocks_.samples(block);
  std::optional<CartesianState> first;
  // Only the first block calls state_at. Later blocks rebuild their first state from last_, the
  // previous block's final state, so the boundary sample is the same value.
  if (samples.first == 0) {
    first = propagator.state_at(Epoch{blocks_.start, TimeSystem::UTC});
    if (!first) {
      stopped_ = true;
      return std::nullopt;
    }
    last_ = SampledState{first->epoch.days_since_1950, {as_array(first->position), as_array(first->velocity)}};
  } else {
    first = CartesianState{as_vector(last_->point.position), as_vector(last_->point.velocity),
                           Epoch{last_->ds50, TimeSystem::UTC}, ReferenceFrame::TEME};
  }
  Ephemeris ephemeris = ephemeris_new(satellite_.id, satellite_.norad_id, *first);
  // For later blocks this appends the same state the previous block appended last.
  if (nodes) nodes->push_back(*last_);

  SampledStates points(propagator, [&](std::span<const double> times, std::span<const double> pos_vel) {
    vb::Result<void> added = ext_eph_add_points(ephemeris.key, times, pos_vel);
    if (!added.ok()) vb::abort(added.error().message);
    // Without nodes only the batch's last state is copied into last_, which is all the next block
    // needs.
    for (std::size_t k = nodes ? 0 : times.size() - 1; k < times.size(); ++k) {
      const double* s = pos_vel.data() + 6 * k;
      last_ = SampledState{times[k], EphemerisPoint{{s[0], s[1], s[2]}, {s[3], s[4], s[5]}}};
      if (nodes) nodes->push_back(*last_);
    }
  });
  bool whole = true;
  // The loop starts after samples.first because that sample is already the ephemeris's initial
  // state. It stops at the first time SGP4 cannot give a state.
  for (std::size_t i = samples.first + 1; whole && i <= samples.last; ++i) {
    vb::cancellation::stop_point();
    whole = points.add(blocks_.time(i));
  }
  // The result of finish also decides whether the block counts as whole.
  whole = whole && points.finish();
  // Where SGP4 stops part-way (a decaying set) the block keeps the states before, and no block
  // follows: the satellite is searched over the part of the span SGP4 covers.
  if (!whole) stopped_ = true;
  return ephemeris;
}

void keep_closer(std::optional<CloseApproach>& held, std::optional<CloseApproach> found) {
  // Only a strictly smaller distance replaces the held approach, so on a tie the earlier block's
  // approach stays. An absent result never displaces one.
  if (found && (!held || found->distance < held->distance)) held = std::move(found);
}

std::optional<CloseApproach> satellite_pair_close_approach_in_blocks(const Satellite& a, const Satellite& b,
                                                                     const SpanBlocks& blocks,
                                                                     double distance_threshold) {
  SatelliteSpanBlocks samples_a(a, blocks), samples_b(b, blocks);
  const CloseApproachPropagators propagators = satellite_pair_propagators(a, b);
  std::optional<CloseApproach> closest;
  for (std::size_t k = 0; k < blocks.count(); ++k) {
    // Absent in the first block without a state at the start; past the block where SGP4 stopped
    // either, the approaches found before it stand.
    std::optional<Ephemeris> ephemeris_a = samples_a.next();
    if (!ephemeris_a) break;
    std::optional<Ephemeris> ephemeris_b = samples_b.next();
    // A is asked first, so B's next is never called once A has ended.
    if (!ephemeris_b) break;
    const SampleRun run = blocks.run(k);
    // Each block pair uses the whole span's scan, limited to this block's one run.
    keep_closer(closest, ephemeris_close_approach_over_runs(*ephemeris_a, *ephemeris_b, distance_threshold,
                                                            blocks.scan, std::span(&run, 1), propagators));
  }
  return closest;
}

}  // namespace vorantis
