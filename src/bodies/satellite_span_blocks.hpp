// Long spans worked through a block of samples at a time, so that what a close-approach search
// between satellites holds at once does not grow with its span. Each block's ephemeris holds the
// states one ephemeris of the whole span holds at the same times, bit for bit, and neighbouring
// blocks share their boundary sample, so the step across it is searched in the later block as the
// whole span's search would search it: the closest of the blocks' approaches (the earliest of
// equal ones) is the whole span's.
#pragma once

#include <cstddef>
#include <optional>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/bodies/satellite_ephemeris.hpp"
#include "src/ephemeris/close_approach_search.hpp"
#include "src/events/close_approach.hpp"
#include "src/propagation/sampled_states.hpp"

namespace vorantis {

// Steps per block: some 230 days of ten-minute samples, 2 MB of states per ephemeris, and a whole
// number of the batch path's runs, which then start at the same samples as over the whole span.
inline constexpr std::size_t kSpanBlockSteps = 4 * kSampledStatesPerBlock;

// The samples of a span (those satellite_sample_ephemeris takes: start + i x step, i = 0 ..
// last_sample), the scan a search makes over them, and the blocks they are taken in. A span of
// one block is searched as its whole ephemeris is; longer ones have the uncapped ten-minute step,
// so their sample indices are the scan's.
struct SpanBlocks {
  double start = 0.0;  // UTC day count
  double step = 0.0;   // days
  std::size_t last_sample = 0;
  CloseApproachScan scan;

  std::size_t count() const;
  // Sample indices of block b; its first is the previous block's last.
  SampleRun samples(std::size_t b) const;
  // Scan indices block b searches.
  SampleRun run(std::size_t b) const;
  double time(std::size_t i) const { return start + static_cast<double>(i) * step; }
};

// The blocks of a checked sampling of [start, end]; absent where the span runs backwards or an
// end has no UTC count, so that no ephemeris of it could be made.
vb::Result<std::optional<SpanBlocks>> span_blocks(const Epoch& start, const Epoch& end,
                                                  const EphemerisSampling& sampling);

// A satellite's ephemerides of the blocks, one after another in time order: the first sample from
// state_at, the others from the batch path, each block starting on the state the one before ended
// on. Absent where the satellite has no propagator or no state at the span's start. Where SGP4
// stops part-way through a block (a decaying set), that block holds the states before and every
// block after is absent. With `nodes`, the states stored are appended to it as
// satellite_sample_ephemeris appends them (a block's first, the previous one's last, included).
class SatelliteSpanBlocks {
 public:
  SatelliteSpanBlocks(const Satellite& satellite, const SpanBlocks& blocks) : satellite_(satellite), blocks_(blocks) {}
  std::optional<Ephemeris> next(std::vector<SampledState>* nodes = nullptr);

 private:
  const Satellite& satellite_;
  const SpanBlocks& blocks_;
  std::size_t next_block_ = 0;
  std::optional<SampledState> last_;
  bool stopped_ = false;
};

// Keeps the closer approach: one strictly closer than the approach held replaces it, so that of
// equal distances the earlier block's stays, as the whole span's search keeps the earlier.
void keep_closer(std::optional<CloseApproach>& held, std::optional<CloseApproach> found);

// satellite_get_close_approach's search once its prefilter has passed: both satellites sampled a
// block at a time, each pair of blocks searched over its run, up to where either one's SGP4
// stops. Absent where either satellite has no state at the start or nothing comes closer than the
// threshold.
std::optional<CloseApproach> satellite_pair_close_approach_in_blocks(const Satellite& a, const Satellite& b,
                                                                     const SpanBlocks& blocks,
                                                                     double distance_threshold);

}  // namespace vorantis
