// Whether two objects can come within a distance of each other at all: the radii their
// trajectories reach over a span must overlap once widened by the distance.
#pragma once

#include <limits>
#include <optional>
#include <span>

#include "src/ephemeris/sampled_state.hpp"

namespace vorantis {

enum class ApsisPrefilter { Pass, Reject };

// Radii (km) between which an object's trajectory stays over a span.
struct RadiusBounds {
  double lowest = 0.0;
  double highest = std::numeric_limits<double>::infinity();
};

// Bounds that hold for the propagated (osculating) radius at every instant of the sampled span, not
// only at the samples: each sample answers for the time up to half-way to its neighbours, over
// which the trajectory keeps to the sample's two-body arc but for what the perturbing accelerations
// (zonal harmonics, drag, third bodies; bounded well above what SGP4 shows) can bend it. The mean
// elements' a(1 - e) and a(1 + e) are no such bound: SGP4's short-period terms alone move the radius
// 10-20 km off them. No samples, a non-finite state or an unbound arc give the unlimited bounds.
RadiusBounds sampled_radius_bounds(std::span<const SampledState> nodes);

// The same bounds gathered one sample at a time, in time order, for runs too long to hold. With
// `whole_orbits`, each sample answers with its whole two-body ellipse rather than the arc it
// covers: a little looser, and cheaper where only a coarse answer is wanted.
class SampledRadiusBounds {
 public:
  explicit SampledRadiusBounds(bool whole_orbits = false) : whole_orbits_(whole_orbits) {}
  void add(const SampledState& node);
  RadiusBounds bounds() const;

 private:
  RadiusBounds merged(const RadiusBounds& arc) const;

  bool whole_orbits_;
  std::optional<SampledState> last_;
  double gap_before_ = 0.0;  // seconds
  RadiusBounds so_far_{std::numeric_limits<double>::infinity(), 0.0};
};

// Rejects when one range lies further than the threshold beyond the other (each separation tested
// in both forms, which differ only in rounding); a NaN anywhere passes.
ApsisPrefilter apsis_prefilter(const RadiusBounds& a, const RadiusBounds& b, double threshold_km);

}  // namespace vorantis
