#include "src/elements/site_geometry.hpp"

#include "saal/AstroFunc.h"

namespace vorantis {

std::array<double, kTopoSize> topocentric_components(double theta, const std::array<double, 3>& site_position,
                                                     const std::array<double, 3>& satellite_position,
                                                     const std::array<double, 3>& satellite_velocity) {
  std::array<double, 3> llh{};
  XYZToLLH(theta, site_position.data(), llh.data());
  std::array<double, kTopoSize> topo{};
  ECIToTopoComps(theta + llh[1] * kRadiansPerDegree, llh[0], site_position.data(), satellite_position.data(),
                 satellite_velocity.data(), topo.data());
  return topo;
}

}  // namespace vorantis
