// Shared by the core's C++ tests: a fixture that fails a test leaving libsaal keys behind, the
// calling thread's last-error text, and a few element sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "src/foundation/outcome.hpp"
#include "saal/DllMain.h"
#include "src/elements/tle.hpp"
#include "src/elements/tle_lines.hpp"

namespace core_test {

enum Store { kTleStore = 1, kSgp4Store = 2 };

// Every test starts and ends with the same number of live TLE and SGP4 keys, failures included.
class KeyLeakCheck : public ::testing::Test {
 protected:
  void SetUp() override { before_ = live(); }
  void TearDown() override {
    DiagFailNextCall("");
    EXPECT_EQ(live(), before_) << "libsaal keys leaked (TLE, SGP4)";
  }
  static std::array<int64_t, 2> live() { return {DiagGetLiveKeyCount(kTleStore), DiagGetLiveKeyCount(kSgp4Store)}; }
  static int64_t live_sgp4() { return DiagGetLiveKeyCount(kSgp4Store); }

 private:
  std::array<int64_t, 2> before_{};
};

inline std::string last_error() {
  char text[513] = {};
  GetLastErrMsg(text);
  return text;
}

// Whether the function armed by DiagFailNextCall has been called since (re-arming answers 2 while the
// earlier arming is still pending).
inline bool was_called(const char* function) {
  const int32_t status = DiagFailNextCall(function);
  DiagFailNextCall("");
  return status == 0;
}

inline constexpr const char* kIssLine1 = "1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998";
inline constexpr const char* kIssLine2 = "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487";
inline constexpr const char* kNoaaLine1 = "1 33591U 09005A   20300.85690046  .00000008  00000-0  29872-4 0  9998";
inline constexpr const char* kNoaaLine2 = "2 33591  99.1965 309.6298 0014858  69.1900 291.0860 14.12436128603681";

inline vorantis::TLE iss() { return vb::unwrap(vorantis::tle_parse_lines(kIssLine1, kIssLine2)); }

// The ISS set registered again with another element-set type (its numbers read as that type's).
inline vorantis::TLE iss_of_type(vorantis::KeplerianType type) {
  vorantis::TLE tle = iss();
  vorantis::KeplerianState state = tle.keplerian_state;
  state.keplerian_type = type;
  return vb::unwrap(vorantis::tle_new(tle.id, tle.norad_id, tle.name, tle.classification, tle.designator, state,
                                      tle.force_properties));
}

}  // namespace core_test
