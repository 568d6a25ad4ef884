// The satellites a sensor's field of view holds at one epoch, with the sensor's place, boresight
// and half angle, and the frame of the candidates' angles.
#pragma once

#include <array>
#include <vector>

#include "src/foundation/outcome.hpp"
#include "src/elements/topocentric_elements.hpp"
#include "src/enums/reference_frame.hpp"
#include "src/events/field_of_view_candidate.hpp"
#include "src/time/epoch.hpp"

namespace vorantis {

inline constexpr const char* kFieldOfViewFrames = "FieldOfViewReport only supports J2000 and TEME reference frames.";

struct FieldOfViewReport {
  Epoch epoch;
  std::array<double, 3> sensor_position{};  // TEME, km
  TopocentricElements sensor_direction;
  double fov_angle = 0.0;  // half angle, degrees
  ReferenceFrame reference_frame = ReferenceFrame::TEME;
  std::vector<FieldOfViewCandidate> candidates;
};

// A report without candidates. The candidates' angles are given in TEME or J2000 only; another
// frame is a ValueError with kFieldOfViewFrames.
inline vb::Result<FieldOfViewReport> field_of_view_report_new(const Epoch& epoch,
                                                              const std::array<double, 3>& sensor_position,
                                                              const TopocentricElements& sensor_direction,
                                                              double fov_angle, ReferenceFrame reference_frame) {
  if (reference_frame != ReferenceFrame::TEME && reference_frame != ReferenceFrame::J2000)
    return vb::value_error(kFieldOfViewFrames);
  return FieldOfViewReport{epoch, sensor_position, sensor_direction, fov_angle, reference_frame, {}};
}

}  // namespace vorantis
