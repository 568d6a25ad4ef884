// The closest approach of two ephemerides over the span of the first.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "src/foundation/outcome.hpp"
#include "src/ephemeris/ephemeris.hpp"
#include "src/ephemeris/close_approach_refinement.hpp"
#include "src/events/close_approach.hpp"

namespace vorantis {

// Ten minutes in days, formed as 10 x the one-minute constant (the bits the screening uses).
inline constexpr double kCloseApproachStep = 10 * 0.0006944444444444445;

// Scans A's span in ten-minute steps and places every minimum of the distance between the two,
// the ends of the span (or of B's states) included, on the distance itself: no sample stands for
// a minimum while the distance falls beside it. The closest one is reported when the threshold
// exceeds its distance: {A's id, B's id, its UTC epoch, distance}. The samples are read from the
// ephemerides (at their stored states); between them the states come from the propagators when
// both are given. Absent when no state pair was found or none is close enough. A span the
// ten-minute steps cannot cross (sampling_point_count) is a ValueError. Reads libsaal only; safe on
// pool workers, also with other searches reading the same ephemerides. A failure to read A's span
// is an internal abort.
vb::Result<std::optional<CloseApproach>> ephemeris_get_close_approach(const Ephemeris& a, const Ephemeris& b,
                                                                      double distance_threshold,
                                                                      CloseApproachPropagators propagators = {});

// The sample times of the scan over A's span: sample k is start + k x ten minutes for k up to
// `whole_steps`, and a last, shorter step reaches the end itself when those fall short of it.
struct CloseApproachScan {
  double start = 0.0;
  double end = 0.0;
  std::size_t whole_steps = 0;
  std::size_t last = 0;  // index of the last sample
  double time(std::size_t k) const;
};

// The scan of A's span; absent when the span ends before it starts. The ValueError and the
// internal abort of ephemeris_get_close_approach.
vb::Result<std::optional<CloseApproachScan>> close_approach_scan(const Ephemeris& a);

// Consecutive samples first..last of a scan, and the steps between them.
struct SampleRun {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The search over some runs of the scan only (ascending, not overlapping). It gives exactly what
// ephemeris_get_close_approach gives whenever every distance that search meets outside the runs
// (at a sample, or refined inside a step) is at least the threshold: the closest approach then
// lies inside a run, and is met there the same way.
std::optional<CloseApproach> ephemeris_close_approach_over_runs(const Ephemeris& a, const Ephemeris& b,
                                                                double distance_threshold,
                                                                const CloseApproachScan& scan,
                                                                std::span<const SampleRun> runs,
                                                                CloseApproachPropagators propagators = {});

}  // namespace vorantis
