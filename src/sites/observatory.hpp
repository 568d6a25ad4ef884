// A ground site: a geodetic position on the WGS-72 ellipsoid with an id, an optional name and the
// sensors it carries, and what it sees of satellites.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/bodies/satellite.hpp"
#include "src/elements/cartesian_state.hpp"
#include "src/elements/geodetic_position.hpp"
#include "src/elements/topocentric_elements.hpp"
#include "src/enums/reference_frame.hpp"
#include "src/sites/sensor.hpp"

namespace vorantis {

struct Observatory {
  std::string id;
  std::optional<std::string> name;
  double latitude = 0.0;   // geodetic, degrees
  double longitude = 0.0;  // east, degrees
  double altitude = 0.0;   // above the ellipsoid, km
  std::vector<Sensor> sensors;
};

// A new site with a fresh id, no name and no sensors. Coordinates must be finite, the latitude
// within [-90, 90]: otherwise a ValueError naming the coordinate and its value. The setters check
// the same and leave the site unchanged when they refuse.
vb::Result<Observatory> observatory_new(double latitude, double longitude, double altitude);
vb::Result<void> observatory_set_latitude(Observatory& site, double latitude);
vb::Result<void> observatory_set_longitude(Observatory& site, double longitude);
vb::Result<void> observatory_set_altitude(Observatory& site, double altitude);
void observatory_add_sensor(Observatory& site, Sensor sensor);

// The site's TEME position (km) at a UTC day count.
std::array<double, 3> observatory_teme_position(const Observatory& site, double ds50_utc);

// The site at the epoch's instant in TEME with zero velocity: a site state stands for where the
// site is, and the Earth's rotation is deliberately not added. The epoch is kept as given.
CartesianState observatory_state_at(const Observatory& site, const Epoch& epoch);

// The satellite seen from a site at TEME position `site_position`, whose geodetic coordinates at
// Greenwich angle `theta` are `site` (site_geodetic_from_teme): angles of date, or rotated to J2000
// when `frame` is J2000 (the rates stay of date). A rotation libsaal cannot make leaves NaN angles
// rather than zeros.
TopocentricElements observatory_topocentric_observation(const std::array<double, 3>& site_position,
                                                        const GeodeticPosition& site, double theta,
                                                        const CartesianState& satellite_teme, const Epoch& epoch,
                                                        ReferenceFrame frame);

// The satellite's topocentric elements at the epoch in TEME or J2000. Another frame is a
// ValueError; a satellite without a state there is a SAALError naming the epoch.
vb::Result<TopocentricElements> observatory_topocentric_to_satellite(const Observatory& site, const Epoch& epoch,
                                                                     const Satellite& satellite,
                                                                     ReferenceFrame frame);

// The site under a state's position (converted to TEME first), at the state's instant, with a
// fresh id; its velocity is not used. A position with no geodetic coordinates (not finite) is the
// constructor's ValueError.
vb::Result<Observatory> observatory_from_cartesian_state(const CartesianState& state);

}  // namespace vorantis
