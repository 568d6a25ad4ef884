/*
 * Builds and queries ground sites for topocentric views of satellites. Each coordinate setter
 * checks its value first and leaves the site unchanged on a refusal. Construction calls the
 * setters in turn: latitude, then longitude, then altitude. Positions come from libsaal as TEME
 * vectors at a UTC day count. A topocentric observation combines the site position, the site's
 * geodetic form, the Earth's FK5 angle and the satellite state, and is optionally rotated to
 * J2000.
 */
#include "src/sites/observatory.hpp"

#include <cmath>
#include <limits>

#include "saal/AstroFunc.h"
#include "src/elements/frame_conversion.hpp"
#include "src/elements/number_text.hpp"
#include "src/elements/site_geometry.hpp"
#include "src/elements/uuid_v4.hpp"
#include "src/saal/astro_func_interface/astro_func_interface.hpp"
#include "src/time/epoch_conversions.hpp"
#include "src/time/epoch_text.hpp"

namespace vorantis {

namespace {

// Latitude is the only bounded coordinate. Longitude and altitude only have to be finite.
constexpr double kLatitudeLimit = 90.0;
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// A site off the Earth's coordinates reaches libsaal's geodetic conversions as NaN, and every
// search from it would end in an abort far from the call that made it.
std::optional<vb::Error> refused_coordinate(const char* name, double value, double limit) {
  // NaN fails std::isfinite and infinities fail too. For example, latitude 91 fails because 91
  // exceeds 90, while longitude 400 passes because its limit is infinite.
  if (std::isfinite(value) && std::fabs(value) <= limit) return std::nullopt;
  // An unbounded limit adds no range text, so the message only asks for a finite number.
  const std::string range = limit == kUnbounded ? std::string()
                                                : " in [-" + shortest_number_text(limit) + ", " +
                                                      shortest_number_text(limit) + "]";
  return vb::value_error(std::string(name) + " must be a finite number" + range + ", not " +
                         shortest_number_text(value));
}

// The field is written only after the value passes, so a refused value leaves the previous one in
// place.
vb::Result<void> set_coordinate(double& field, const char* name, double value, double limit) {
  if (auto refused = refused_coordinate(name, value, limit)) return std::move(*refused);
  field = value;
  return {};
}

}  // namespace

// The coordinates start at zero and are set through the public setters, so construction checks
// exactly what later changes check. The first refused coordinate is returned and no site is built.
vb::Result<Observatory> observatory_new(double latitude, double longitude, double altitude) {
  Observatory site{new_uuid_v4(), std::nullopt, 0.0, 0.0, 0.0, {}};
  if (vb::Result<void> set = observatory_set_latitude(site, latitude); !set.ok()) return std::move(set).error();
  if (vb::Result<void> set = observatory_set_longitude(site, longitude); !set.ok()) return std::move(set).error();
  if (vb::Result<void> set = observatory_set_altitude(site, altitude); !set.ok()) return std::move(set).error();
  return site;
}

vb::Result<void> observatory_set_latitude(Observatory& site, double latitude) {
  return set_coordinate(site.latitude, "latitude", latitude, kLatitudeLimit);
}
vb::Result<void> observatory_set_longitude(Observatory& site, double longitude) {
  return set_coordinate(site.longitude, "longitude", longitude, kUnbounded);
}
vb::Result<void> observatory_set_altitude(Observatory& site, double altitude) {
  return set_coordinate(site.altitude, "altitude", altitude, kUnbounded);
}

// Sensors are appended in call order, and duplicates are not checked.
void observatory_add_sensor(Observatory& site, Sensor sensor) { site.sensors.push_back(std::move(sensor)); }

std::array<double, 3> observatory_teme_position(const Observatory& site, double ds50_utc) {
  // The order latitude, longitude, altitude is the one LLHToXYZTime reads.
  const double llh[3] = {site.latitude, site.longitude, site.altitude};
  std::array<double, 3> position{};
  LLHToXYZTime(ds50_utc, llh, position.data());
  return position;
}

CartesianState observatory_state_at(const Observatory& site, const Epoch& epoch) {
  // Finite counts always convert and others pass through unchanged, so every epoch has one.
  const double utc = vb::unwrap(epoch_utc_days(epoch));
  // The state carries a zero-initialised velocity, tagged TEME at the given epoch.
  return CartesianState{as_vector(observatory_teme_position(site, utc)), {}, epoch, ReferenceFrame::TEME};
}

// The caller supplies the site's TEME position, its geodetic form and the Earth's angle, so all
// three must be for the same instant as `epoch`.
TopocentricElements observatory_topocentric_observation(const std::array<double, 3>& site_position,
                                                        const GeodeticPosition& site, double theta,
                                                        const CartesianState& satellite_teme, const Epoch& epoch,
                                                        ReferenceFrame frame) {
  const std::array<double, kTopoSize> topo = topocentric_components(
      theta, site, site_position, as_array(satellite_teme.position), as_array(satellite_teme.velocity));
  // The angles start as TEME of date and are replaced only for J2000.
  double right_ascension = topo[kTopoRa], declination = topo[kTopoDec];
  if (frame == ReferenceFrame::J2000) {
    vb::Result<double> utc = epoch_utc_days(epoch);
    // A UTC conversion failure and a rotation failure both reach the same branch below.
    const vb::Result<std::pair<double, double>> rotated =
        utc.ok() ? rotate_ra_dec_date_to_equinox(kEquinoxOfJ2000, utc.value(), right_ascension, declination)
                 : vb::Result<std::pair<double, double>>(std::move(utc).error());
    if (rotated.ok()) {
      right_ascension = rotated.value().first;
      declination = rotated.value().second;
    } else {
      // On either failure both angles become NaN, and no error is returned.
      right_ascension = declination = std::numeric_limits<double>::quiet_NaN();
    }
  }
  TopocentricElements elements = topocentric_elements_new(right_ascension, declination);
  // Range, range rate and the two angle rates come from the topocentric slots, whatever the frame.
  elements.range = topo[kTopoRange];
  elements.range_rate = topo[kTopoRangeDot];
  elements.right_ascension_rate = topo[kTopoRaDot];
  elements.declination_rate = topo[kTopoDecDot];
  return elements;
}

vb::Result<TopocentricElements> observatory_topocentric_to_satellite(const Observatory& site, const Epoch& epoch,
                                                                     const Satellite& satellite,
                                                                     ReferenceFrame frame) {
  // Angles of any other frame would be the TEME ones under a wrong name.
  if (frame != ReferenceFrame::TEME && frame != ReferenceFrame::J2000)
    return vb::value_error("Topocentric elements are given in the TEME or J2000 frame, not " +
                           std::string(enum_member_name(frame)));
  // Other epoch failures return here, before any libsaal call.
  vb::Result<double> utc = epoch_utc_days(epoch);
  if (!utc.ok()) return std::move(utc).error();
  const std::array<double, 3> site_position = observatory_teme_position(site, utc.value());
  const std::optional<CartesianState> state = satellite_state_at(satellite, epoch);
  // A satellite with no state at this epoch is a SAALError naming the epoch.
  if (!state) return vb::saal_error("Satellite state not available at epoch " + epoch_message_text(epoch));
  // The site's geodetic form is derived from its TEME position with the same angle used for the
  // observation.
  const double theta = epoch_fk5_greenwich_angle(epoch);
  return observatory_topocentric_observation(site_position, site_geodetic_from_teme(theta, site_position), theta,
                                             *state, epoch, frame);
}

// Any coordinate the state leads to, such as NaN or a latitude past 90, is refused by
// observatory_new in its own words.
vb::Result<Observatory> observatory_from_cartesian_state(const CartesianState& state) {
  // The Earth's angle at the state's instant, where the frame conversion and the site states
  // place the position too, so that a site comes back from its own state in every time system.
  const double theta = epoch_fk5_greenwich_angle(state.epoch);
  // The state is moved into TEME first, since the geodetic conversion reads TEME coordinates.
  const std::array<double, 3> position = as_array(cartesian_state_to_frame(state, ReferenceFrame::TEME).position);
  const GeodeticPosition geodetic = site_geodetic_from_teme(theta, position);
  // A new site is built with a fresh UUID and no sensors; the state's velocity is dropped.
  return observatory_new(geodetic.latitude, geodetic.longitude, geodetic.altitude);
}

}  // namespace vorantis
