/*
 * Builds one plot sample from a TEME position and its orbit's elements, and appends samples column
 * by column. Within this file, orbit_plot_state_at is the only step that needs libsaal and the
 * epoch's time system. orbit_plot_data_push_state keeps the columns in step by pushing exactly one
 * entry to each of them per call.
 */
#include "src/elements/orbit_plot_data.hpp"

#include <limits>

#include "saal/AstroFunc.h"
#include "src/elements/keplerian_conversions.hpp"
#include "src/elements/vector_geometry.hpp"
#include "src/time/epoch_conversions.hpp"
#include "src/time/epoch_text.hpp"

namespace vorantis {

void orbit_plot_data_push_state(OrbitPlotData& plot_data, const OrbitPlotState& sample) {
  // The epoch becomes ISO text here, so this column holds strings rather than Epoch values.
  plot_data.epochs.push_back(epoch_iso_text(sample.epoch));
  plot_data.latitudes.push_back(sample.latitude);
  plot_data.longitudes.push_back(sample.longitude);
  plot_data.altitudes.push_back(sample.altitude);
  plot_data.semi_major_axes.push_back(sample.semi_major_axis);
  plot_data.eccentricities.push_back(sample.eccentricity);
  plot_data.inclinations.push_back(sample.inclination);
  plot_data.raans.push_back(sample.raan);
  plot_data.radii.push_back(sample.radius);
  plot_data.apogee_radii.push_back(sample.apogee_radius);
  plot_data.perigee_radii.push_back(sample.perigee_radius);
}

OrbitPlotState orbit_plot_state_at(const Epoch& epoch, const std::array<double, 3>& teme_position,
                                   const KeplerianElements& elements) {
  // The sub-point under the epoch's instant; the epoch's text keeps its own label.
  std::array<double, 3> llh{};
  const vb::Result<double> utc = epoch_utc_days(epoch);
  // An epoch without a UTC count gives NaN latitude, longitude and altitude rather than zeros,
  // which would read as a real point on the equator at sea level.
  if (utc.ok())
    XYZToLLHTime(utc.value(), teme_position.data(), llh.data());
  else
    llh.fill(std::numeric_limits<double>::quiet_NaN());
  return OrbitPlotState{epoch,
                        llh[0],
                        llh[1],
                        llh[2],
                        elements.semi_major_axis,
                        elements.eccentricity,
                        elements.inclination,
                        elements.raan,
                        vector_magnitude(as_vector(teme_position)),
                        keplerian_apoapsis(elements),
                        keplerian_periapsis(elements)};
}

}  // namespace vorantis
