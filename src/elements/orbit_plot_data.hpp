// Samples along an orbit (or one per set of a catalog) as parallel columns, ready for plotting:
// sample k is entry k of every column.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "src/elements/keplerian_elements.hpp"
#include "src/elements/orbit_plot_state.hpp"

namespace vorantis {

struct OrbitPlotData {
  std::string satellite_id;  // the satellite's id, or the catalog's name
  std::vector<std::string> epochs;  // ISO 8601, the day count read as UTC
  std::vector<double> latitudes;
  std::vector<double> longitudes;
  std::vector<double> altitudes;
  std::vector<double> semi_major_axes;
  std::vector<double> eccentricities;
  std::vector<double> inclinations;
  std::vector<double> raans;
  std::vector<double> radii;
  std::vector<double> apogee_radii;
  std::vector<double> perigee_radii;
};

// Appends one sample to every column.
void orbit_plot_data_push_state(OrbitPlotData& plot_data, const OrbitPlotState& sample);

// The sample of a TEME position and the elements of the orbit it lies on: the sub-point of the
// position at the epoch's instant (its UTC day count), a, e, i and the node of the elements, and the
// radii derived from them.
OrbitPlotState orbit_plot_state_at(const Epoch& epoch, const std::array<double, 3>& teme_position,
                                   const KeplerianElements& elements);

}  // namespace vorantis
