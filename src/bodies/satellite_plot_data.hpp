// Orbit-plot data of one satellite over a span, sampled from SGP4.
#pragma once

#include <optional>

#include "src/bodies/satellite.hpp"
#include "src/elements/orbit_plot_data.hpp"

namespace vorantis {

// Samples at start + k step (k = 0, 1, ...) up to the end's instant (within 1e-10 day), every
// epoch in the start's time system and each the state at that epoch's instant; the step is not
// capped. Absent when the satellite has no propagator or SGP4 fails at any sample. The span must
// have passed sampling_point_count first: a step that stops advancing is an internal abort.
std::optional<OrbitPlotData> satellite_get_plot_data(const Satellite& satellite, const Epoch& start,
                                                     const Epoch& end, double step_days);

}  // namespace vorantis
