// The most points (or scan steps) one sampling of a span may take: beyond it a span is refused
// rather than left to run for hours or to fill the memory.
#pragma once

namespace vorantis {

inline constexpr double kMaxSampledPoints = 10'000'000;

}  // namespace vorantis
