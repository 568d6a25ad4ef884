// Which members of a constellation a sensor at a site sees inside its field of view at an epoch.
#pragma once

#include "src/foundation/outcome.hpp"
#include "src/bodies/constellation.hpp"
#include "src/events/field_of_view_report.hpp"
#include "src/sites/observatory.hpp"

namespace vorantis {

// A member is a candidate when the angle between the boresight's unit vector (taken as it is, in
// whichever frame) and the TEME line of sight from the site is at most `half_angle` degrees; the
// boundary is inside, a NaN angle outside, and a member without a state at the epoch is never one.
// Candidates carry the key the member is stored under and its direction in `frame`, in member
// order. The members are tested in parallel and only read. A frame other than TEME or J2000 is
// a ValueError with kFieldOfViewFrames.
vb::Result<FieldOfViewReport> observatory_field_of_view_report(const Observatory& site, const Epoch& epoch,
                                                               const TopocentricElements& boresight,
                                                               double half_angle, const Constellation& constellation,
                                                               ReferenceFrame frame);

}  // namespace vorantis
