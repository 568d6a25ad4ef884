// Registrations and their keys, and every failure text of the propagating functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "saal/DllMain.h"
#include "saal/Sgp4Prop.h"
#include "sgp4_test_support.hpp"

namespace {

using namespace sgp4_test;

// Each test starts with SetAllKeyMode(1), so adding sets with equal epochs more than once still
// gives each add its own key.
class Sgp4Keys : public DirectMemoryAccessMode {};

// Keys appear in failure texts in plain decimal form, so -7 must read "-7" and the int64 maximum
// must read all nineteen digits.
std::string key_text(int64_t key) { return std::to_string(key); }

TEST_F(Sgp4Keys, KeysThatAreNotRegisteredAreRefusedByEveryFunction) {
  // The live count taken here is checked again after the loop, so a failed call on an unknown key
  // must neither create nor drop an SGP4 registration.
  const int64_t base_sgp4 = DiagGetLiveKeyCount(2);
  // A TLE key that never had a registration, and one whose TLE entry is gone.
  Registration tle_only(parse(kIss.line1, kIss.line2), false);
  // The scope ends before the loop, so the destructor has already removed both the SGP4
  // registration and the TLE entry, leaving a key that was once valid.
  int64_t removed = 0;
  {
    Registration gone(kIss.line1, kIss.line2);
    removed = gone.key();
  }
  // The keys are zero, a negative value, a TLE entry never given to SGP4, a fully removed key and
  // the largest int64; each must get the same "is not initialised" text.
  for (int64_t key : {int64_t{0}, int64_t{-7}, tle_only.key(), removed, std::numeric_limits<int64_t>::max()}) {
    SCOPED_TRACE(key);
    const std::string k = key_text(key);
    // Outputs are filled with sentinel values so the checks after the calls can prove that a
    // refused call writes nothing into them.
    double pos[3] = {1, 2, 3}, vel[3] = {4, 5, 6}, out[64], a[6] = {9}, b[6] = {9};
    std::fill(std::begin(out), std::end(out), 8.0);
    // The line buffers start non-empty, so the check below proves that a refused Sgp4ReepochTLE
    // clears both lines to empty strings.
    char l1[513] = "x", l2[513] = "y";

    EXPECT_EQ(Sgp4RemoveSat(key), 1);
    EXPECT_EQ(last_error(), "Sgp4RemoveSat: key " + k + " is not initialised");
    EXPECT_EQ(Sgp4PropDs50UtcPosVel(key, 20000.0, pos, vel), 1);
    EXPECT_EQ(last_error(), "Sgp4PropDs50UtcPosVel: key " + k + " is not initialised");
    EXPECT_EQ(Sgp4PropAll(key, 1, 20000.0, out), 1);
    EXPECT_EQ(last_error(), "Sgp4PropAll: key " + k + " is not initialised");
    EXPECT_EQ(XpGetNativeElts(key, 20000.0, a, b), 1);
    EXPECT_EQ(last_error(), "XpGetNativeElts: key " + k + " is not initialised");
    EXPECT_EQ(Sgp4ReepochTLE(key, 20000.0, l1, l2), 1);
    EXPECT_EQ(last_error(), "Sgp4ReepochTLE: key " + k + " is not initialised");
    EXPECT_EQ(std::string(l1) + l2, "");

    EXPECT_EQ(pos[0], 1.0);
    EXPECT_EQ(vel[2], 6.0);
    EXPECT_EQ(out[0], 8.0);
    EXPECT_EQ(a[0], 9.0);
  }
  // Sgp4InitSat looks the key up among TLE entries, so its text is "not found" rather than "not
  // initialised"; tle_only is left out because its init would succeed.
  EXPECT_EQ(Sgp4InitSat(removed), 1);
  EXPECT_EQ(last_error(), "Sgp4InitSat: key " + key_text(removed) + " not found");
  EXPECT_EQ(Sgp4InitSat(0), 1);
  EXPECT_EQ(last_error(), "Sgp4InitSat: key 0 not found");
  EXPECT_EQ(DiagGetLiveKeyCount(2), base_sgp4);
}

TEST_F(Sgp4Keys, InitialiseOnceRemoveOnceAndTheRegistrationOwnsItsCopy) {
  const int64_t base = DiagGetLiveKeyCount(2);
  const Parsed p = parse(kIss.line1, kIss.line2);
  // The TLE entry is added here without a Registration, so the test controls when it is removed.
  const int64_t key = TleAddSatFrArray(p.xa.data(), p.xs.c_str());
  ASSERT_GT(key, 0);
  ASSERT_EQ(Sgp4InitSat(key), 0) << last_error();
  EXPECT_EQ(DiagGetLiveKeyCount(2), base + 1);
  // A second init of the same key is refused rather than replacing the first registration.
  EXPECT_EQ(Sgp4InitSat(key), 1);
  EXPECT_EQ(last_error(), "Sgp4InitSat: key " + key_text(key) + " is already initialised");

  double before[3], after[3], vel[3];
  // 0.3 day past epoch; the result is compared after the TLE entry is gone.
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(key, p.xa[1] + 0.3, before, vel), 0);
  // With the TLE entry removed, propagation must still give bit-identical positions, which shows
  // the SGP4 registration keeps its own copy of the elements.
  ASSERT_EQ(TleRemoveSat(key), 0);
  ASSERT_EQ(Sgp4PropDs50UtcPosVel(key, p.xa[1] + 0.3, after, vel), 0) << last_error();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(after[k], before[k]);

  EXPECT_EQ(Sgp4RemoveSat(key), 0);
  EXPECT_EQ(DiagGetLiveKeyCount(2), base);
  // Removal works once only; the TLE entry is already gone, so the test leaves nothing to clean
  // up.
  EXPECT_EQ(Sgp4RemoveSat(key), 1);
  EXPECT_EQ(last_error(), "Sgp4RemoveSat: key " + key_text(key) + " is not initialised");
}

TEST_F(Sgp4Keys, OsculatingSetsRegisterAsTlesButNotWithSgp4) {
  Parsed p = parse(kIss.line1, kIss.line2);
  // Slot 5 holds the element-set type; type 6 is accepted by the TLE store but refused by
  // Sgp4InitSat, so the Registration is built without init.
  p.xa[5] = 6;
  Registration tle(p, false);
  EXPECT_EQ(Sgp4InitSat(tle.key()), 1);
  EXPECT_EQ(last_error(), "Sgp4InitSat: key " + key_text(tle.key()) +
                              ": element-set type 6 (osculating) cannot be propagated by SGP4");
}

class Sgp4Errors : public DirectMemoryAccessMode {};

TEST_F(Sgp4Errors, ArgumentFailuresLeaveOutputsAndSuccessLeavesTheText) {
  Registration sat(kIss.line1, kIss.line2);
  const std::string k = key_text(sat.key());
  double pos[3] = {1, 1, 1}, vel[3] = {2, 2, 2}, out[64];
  std::fill(std::begin(out), std::end(out), 5.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  // ds50 is checked before anything else, so NaN fails even for a valid key.
  EXPECT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), nan, pos, vel), 1);
  EXPECT_EQ(last_error(), "Sgp4PropDs50UtcPosVel: ds50 is not finite");
  EXPECT_EQ(Sgp4PropAll(sat.key(), 1, -inf, out), 1);
  EXPECT_EQ(last_error(), "Sgp4PropAll: ds50 is not finite");
  // Time type 0 reads the value as minutes since epoch and type 1 as ds50, so each type names its
  // own quantity in the text.
  EXPECT_EQ(Sgp4PropAll(sat.key(), 0, nan, out), 1);
  EXPECT_EQ(last_error(), "Sgp4PropAll: minutes since epoch are not finite");
  for (int32_t type : {-1, 2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(Sgp4PropAll(sat.key(), type, 0.0, out), 1);
    EXPECT_EQ(last_error(), "Sgp4PropAll: unknown time type " + std::to_string(type));
  }
  EXPECT_EQ(pos[0], 1.0);
  EXPECT_EQ(vel[0], 2.0);
  EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](double v) { return v == 5.0; }));

  // A success does not clear the failure text: it still holds the last loop failure, which was for
  // the int32 maximum.
  ASSERT_EQ(Sgp4PropAll(sat.key(), 0, 10.0, out), 0);
  EXPECT_EQ(last_error(), "Sgp4PropAll: unknown time type " + std::to_string(std::numeric_limits<int32_t>::max()));

  // DiagFailNextCall arms one failure for the named function and returns 0 when armed.
  EXPECT_EQ(DiagFailNextCall("Sgp4PropDs50UtcPosVel"), 0);
  EXPECT_EQ(Sgp4PropDs50UtcPosVel(sat.key(), 20000.0, pos, vel), 1);
  EXPECT_EQ(last_error(), "Sgp4PropDs50UtcPosVel: injected failure");
  EXPECT_EQ(pos[0], 1.0);
  EXPECT_EQ(DiagFailNextCall("Sgp4InitSat"), 0);
  Registration tle(parse(kIss.line1, kIss.line2), false);
  EXPECT_EQ(Sgp4InitSat(tle.key()), 1);
  EXPECT_EQ(last_error(), "Sgp4InitSat: injected failure");
  // This Registration was built without init, so its destructor will not call Sgp4RemoveSat; the
  // explicit removal below is needed.
  EXPECT_EQ(Sgp4InitSat(tle.key()), 0);  // the failure was one-shot and registered nothing
  EXPECT_EQ(Sgp4RemoveSat(tle.key()), 0);
}

TEST_F(Sgp4Errors, ModelFailuresNameTheCodeAndTheTime) {
  // Perigee inside the Earth: the set registers and every propagation reports the decay.
  Parsed low = parse(kIss.line1, kIss.line2);
  // Eccentricity 0.08 with mean anomaly 0 puts the set at perigee at epoch; init still succeeds,
  // and the failure only comes from propagation.
  low.xa[22] = 0.08;
  low.xa[24] = 0.0;
  Registration decayed(low);
  double pos[3] = {1, 1, 1}, vel[3] = {2, 2, 2};
  // Propagating at the epoch itself, so the ds50 in the text is the set's epoch.
  EXPECT_EQ(Sgp4PropDs50UtcPosVel(decayed.key(), low.xa[1], pos, vel), 1);
  EXPECT_EQ(last_error(), "Sgp4PropDs50UtcPosVel: key " + key_text(decayed.key()) +
                              ": SGP4 error 6 (decayed: radius below one Earth radius) at ds50 " +
                              std::string("21448.51782528"));
  EXPECT_EQ(pos[0], 1.0);

  // Heavy drag drives the mean eccentricity negative within days.
  Parsed dragged = parse(kIss.line1, kIss.line2);
  dragged.xa[4] = 0.5;
  Registration heavy(dragged);
  double out[64];
  EXPECT_EQ(Sgp4PropAll(heavy.key(), 0, 20000.0, out), 1);
  // sgp4_error_code reads the single digit after "SGP4 error ", so this expects code 1.
  EXPECT_EQ(sgp4_error_code(last_error()), 1) << last_error();
  EXPECT_NE(last_error().find("(mean eccentricity outside [-0.001, 1))"), std::string::npos);
}

TEST_F(Sgp4Errors, FarTimesFailOrAnswerButNeverHang) {
  Registration geo(kGeo.line1, kGeo.line2);
  Registration iss(kIss.line1, kIss.line2);
  double out[64];
  // The resonance integration walks from epoch; beyond 1e8 minutes it refuses.
  ASSERT_EQ(Sgp4PropAll(geo.key(), 0, 9.0e7, out), 0) << last_error();
  EXPECT_EQ(Sgp4PropAll(geo.key(), 0, -1.0e9, out), 1);
  const std::string prefix = "Sgp4PropAll: key " + key_text(geo.key()) +
                             ": the resonance integration is limited to 1e8 minutes from epoch at ds50 ";
  const std::string text = last_error();
  ASSERT_EQ(text.substr(0, prefix.size()), prefix);
  // 1e9 minutes is 1e9/1440 ≈ 694444.44 days, so the text must hold epoch minus that; the equality
  // is exact, so the printed number must read back as the same double.
  EXPECT_EQ(number(text.substr(prefix.size())), parse(kGeo.line1, kGeo.line2).xa[1] - 1.0e9 / 1440.0);
  // With type 1 these are ds50 values; either outcome is allowed, but success must give finite
  // time, position and velocity in slots 0-7, and failure must give a text.
  for (double t : {1e300, -1e300, 1.7e308}) {
    SCOPED_TRACE(t);
    for (int64_t key : {geo.key(), iss.key()}) {
      const int32_t status = Sgp4PropAll(key, 1, t, out);
      if (status == 0) {
        for (int k = 0; k < 8; ++k) EXPECT_TRUE(std::isfinite(out[k]));
      } else {
        EXPECT_FALSE(last_error().empty());
      }
    }
  }
}

}  // namespace
