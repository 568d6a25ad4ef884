/*
 * Finds the constellation members whose line of sight from a site falls inside a cone around a
 * boresight at one epoch. The report function turns the epoch into a UTC count, places the site in
 * TEME, lets field_of_view_report_new build the empty report, and then packs everything the
 * per-member test reads into one FieldOfViewLook. Member states are computed first, all together;
 * each is then tested on the pool by field_of_view_candidate, and the results are gathered by
 * index.
 */
#include "src/sites/observatory_field_of_view.hpp"

#include "src/foundation/thread_pool.hpp"
#include "src/bodies/constellation_operations.hpp"
#include "src/elements/site_geometry.hpp"
#include "src/time/epoch_conversions.hpp"

namespace vorantis {
namespace {

// What every candidate test reads; worked out once per report.
struct FieldOfViewLook {
  // A reference to the caller's epoch, so a look must not outlive the report call that builds it.
  const Epoch& epoch;
  std::array<double, 3> site_position;
  GeodeticPosition site;
  double theta;
  // The boresight's observed direction as an array, compared as it is with a TEME sight line and
  // never rotated first.
  std::array<double, 3> boresight;
  double half_angle;
  ReferenceFrame frame;
};

// Gives nothing for a member without a state or outside the cone; otherwise the member's
// observation from the site in `look.frame`, under its key.
std::optional<FieldOfViewCandidate> field_of_view_candidate(const FieldOfViewLook& look, const std::string& key,
                                                            const std::optional<CartesianState>& state) {
  if (!state) return std::nullopt;
  const std::array<double, 3> sight{state->position.x - look.site_position[0],
                                    state->position.y - look.site_position[1],
                                    state->position.z - look.site_position[2]};
  // The angle between the boresight and the TEME vector from the site to the member, in degrees,
  // so it compares with half_angle.
  const double angle = vector_angle(look.boresight, sight) * kDegreesPerRadian;
  // The negated test keeps the boundary (angle 5.0 with half_angle 5.0 is a candidate) and drops a
  // NaN angle, since any comparison with NaN is false.
  if (!(look.half_angle >= angle)) return std::nullopt;
  return FieldOfViewCandidate{observatory_topocentric_observation(look.site_position, look.site, look.theta, *state,
                                                                  look.epoch, look.frame),
                              key};
}

}  // namespace

vb::Result<FieldOfViewReport> observatory_field_of_view_report(const Observatory& site, const Epoch& epoch,
                                                               const TopocentricElements& boresight,
                                                               double half_angle, const Constellation& constellation,
                                                               ReferenceFrame frame) {
  vb::Result<double> utc = epoch_utc_days(epoch);
  // A failed UTC conversion returns before any report or state is made.
  if (!utc.ok()) return std::move(utc).error();
  const std::array<double, 3> site_position = observatory_teme_position(site, utc.value());
  // Any refusal from field_of_view_report_new is returned unchanged, before member states are
  // computed.
  vb::Result<FieldOfViewReport> made = field_of_view_report_new(epoch, site_position, boresight, half_angle, frame);
  if (!made.ok()) return made;
  FieldOfViewReport report = std::move(made).value();
  const double theta = epoch_fk5_greenwich_angle(epoch);
  // The site's geodetic coordinates are worked out once from theta and the TEME position and
  // shared by every member's test.
  const FieldOfViewLook look{epoch,
                             site_position,
                             site_geodetic_from_teme(theta, site_position),
                             theta,
                             as_array(boresight.observed_direction),
                             half_angle,
                             frame};
  // Every member's state first, the sets side by side in the vector kernel; then the sight tests.
  const KeyedResults<std::optional<CartesianState>> states = constellation_states_at(constellation, epoch);
  // The lambda only reads `look` and `states`, both captured by reference, so every pool worker
  // can read them at once.
  report.candidates = vb::pool::ordered_collect<FieldOfViewCandidate>(
      states.size(), [&](std::size_t i) { return field_of_view_candidate(look, *states[i].first, states[i].second); });
  return report;
}

}  // namespace vorantis
