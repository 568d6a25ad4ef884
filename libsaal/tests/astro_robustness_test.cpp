// Every AstroFunc entry point against hostile doubles, and the injected-failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "astro_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/EnvConst.h"

namespace {

using astrotest::last_error;

// One entry point: its nominal inputs and a call that writes its outputs (status, or 0 when it
// has none).
struct EntryPoint {
  // Also the prefix expected on last-error text and the name DiagFailNextCall arms; a "Rot" prefix
  // marks entries that report failure by status.
  std::string name;
  // One value per input slot, in the order the call reads in[]; its size is the number of slots
  // the hostile test perturbs.
  std::vector<double> nominal;
  // Count of doubles the call writes; the out buffer is allocated this long.
  int outputs;
  // Returns the library status for the Rot entries and 0 for every other entry, which has no
  // status.
  std::function<int32_t(const double* in, double* out)> call;
};

std::vector<EntryPoint> entry_points() {
  // Six orbital elements shared by KepToPosVel and KepToEqnx.
  const std::vector<double> kep{7000.0, 0.01, 51.6, 10.0, 20.0, 30.0};
  // Position then velocity; callers split it at in and in + 3.
  const std::vector<double> state{-6045.0, -3490.0, 2500.0, -3.457, 6.618, 2.533};
  // Puts a time in slot 0, so the state that follows sits at in + 1 and in + 4.
  auto with_time = [](double t, std::vector<double> rest) {
    rest.insert(rest.begin(), t);
    return rest;
  };
  // The form "out[0] = F(...), 0" uses the comma operator to store the result and still return a
  // status of 0.
  return {
      {"AToN", {7000.0}, 1, [](const double* in, double* out) { return out[0] = AToN(in[0]), 0; }},
      {"NToA", {15.5}, 1, [](const double* in, double* out) { return out[0] = NToA(in[0]), 0; }},
      {"KozaiToBrouwer", {0.01, 51.6, 15.5}, 1,
       [](const double* in, double* out) { return out[0] = KozaiToBrouwer(in[0], in[1], in[2]), 0; }},
      {"BrouwerToKozai", {0.01, 51.6, 15.5}, 1,
       [](const double* in, double* out) { return out[0] = BrouwerToKozai(in[0], in[1], in[2]), 0; }},
      {"KepToPosVel", kep, 6, [](const double* in, double* out) { return KepToPosVel(in, out, out + 3), 0; }},
      {"PosVelToKep", state, 6, [](const double* in, double* out) { return PosVelToKep(in, in + 3, out), 0; }},
      {"KepToEqnx", kep, 6, [](const double* in, double* out) { return KepToEqnx(in, out), 0; }},
      {"EqnxToKep", {0.001, 0.002, 0.1, 0.2, 30.0, 15.5}, 6,
       [](const double* in, double* out) { return EqnxToKep(in, out), 0; }},
      {"ECIToEFGTime", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return ECIToEFGTime(in[0], in + 1, in + 4, out, out + 3), 0; }},
      {"EFGToECITime", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return EFGToECITime(in[0], in + 1, in + 4, out, out + 3), 0; }},
      {"EFGToECRTime", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return EFGToECRTime(in[0], in + 1, in + 4, out, out + 3), 0; }},
      {"ECRToEFGTime", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return ECRToEFGTime(in[0], in + 1, in + 4, out, out + 3), 0; }},
      {"RotJ2KToDate", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return RotJ2KToDate(0, 106, in[0], in + 1, in + 4, out, out + 3); }},
      {"RotDateToJ2K", with_time(27033.5, state), 6,
       [](const double* in, double* out) { return RotDateToJ2K(0, 106, in[0], in + 1, in + 4, out, out + 3); }},
      {"XYZToLLH", {1.2, -6045.0, -3490.0, 2500.0}, 3,
       [](const double* in, double* out) { return XYZToLLH(in[0], in + 1, out), 0; }},
      {"XYZToLLHTime", {27033.5, -6045.0, -3490.0, 2500.0}, 3,
       [](const double* in, double* out) { return XYZToLLHTime(in[0], in + 1, out), 0; }},
      {"LLHToXYZTime", {27033.5, 39.0, -105.0, 1.6}, 3,
       [](const double* in, double* out) { return LLHToXYZTime(in[0], in + 1, out), 0; }},
      {"ECIToTopoComps", {1.2, 39.0, -1200.0, -4800.0, 4000.0, -6045.0, -3490.0, 2500.0, -3.457, 6.618, 2.533}, 10,
       [](const double* in, double* out) { return ECIToTopoComps(in[0], in[1], in + 2, in + 5, in + 8, out), 0; }},
      {"RaDecToAzEl", {1.2, 39.0, -105.0, 10.0, 20.0}, 2,
       [](const double* in, double* out) { return RaDecToAzEl(in[0], in[1], in[2], in[3], in[4], out, out + 1), 0; }},
      {"RaDecToAzElTime", {27033.5, 39.0, -105.0, 10.0, 20.0}, 2,
       [](const double* in, double* out) {
         return RaDecToAzElTime(in[0], in[1], in[2], in[3], in[4], out, out + 1), 0;
       }},
      {"RotRADec_DateToEqnx", {27033.5, 10.0, 20.0}, 2,
       [](const double* in, double* out) { return RotRADec_DateToEqnx(106, 2, in[0], in[1], in[2], out, out + 1); }},
      {"RotRADec_EqnxToDate", {27033.5, 10.0, 20.0}, 2,
       [](const double* in, double* out) { return RotRADec_EqnxToDate(106, 1, in[0], in[1], in[2], out, out + 1); }},
  };
}

// Any value in any slot: no crash or hang; results finite, or NaN because a NaN came in, or a
// text naming the function. A failed status leaves the outputs as they were.
TEST(AstroRobustness, HostileDoublesInEverySlot) {
  // NaN, both infinities, huge magnitudes of each sign, a subnormal value and both signed zeros.
  const double hostile[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e-310, -0.0, 0.0};
  // Not a value any nominal call produces here, so an output still equal to it shows the call did
  // not write that slot.
  constexpr double kSentinel = 12345.0;
  for (const EntryPoint& fn : entry_points()) {
    for (std::size_t slot = 0; slot < fn.nominal.size(); ++slot) {
      for (double value : hostile) {
        // A fresh copy for each case keeps exactly one slot hostile; KepToPosVel, for example,
        // runs 6 slots times 8 values, 48 calls.
        std::vector<double> in = fn.nominal;
        in[slot] = value;
        std::vector<double> out(static_cast<std::size_t>(fn.outputs), kSentinel);
        // After the marker, texted is true only if this call set its own text starting with "name:
        // ".
        astrotest::mark_last_error();
        const int32_t status = fn.call(in.data(), out.data());
        // rfind at position 0 is a prefix test.
        const bool texted = last_error().rfind(fn.name + ": ", 0) == 0;
        SCOPED_TRACE(fn.name + " slot " + std::to_string(slot) + " value " + ::testing::PrintToString(value));
        // A failed status must be exactly 1, carry a text and leave every output at the sentinel.
        if (status != 0) {
          EXPECT_EQ(status, 1);
          EXPECT_TRUE(texted) << last_error();
          for (double o : out) EXPECT_EQ(o, kSentinel);
          continue;
        }
        bool all_finite = true;
        for (double o : out) all_finite = all_finite && std::isfinite(o);
        // A non-finite output passes only if a NaN came in or the call reported a text.
        EXPECT_TRUE(all_finite || std::isnan(value) || texted) << last_error();
        if (texted) {
          // With a text, outputs may be NaN but never infinite.
          for (double o : out) EXPECT_FALSE(std::isinf(o));
        }
        // An infinite input that yields a non-finite output must be reported, whereas a NaN input
        // may pass it through silently.
        if (std::isinf(value) && !all_finite) {
          EXPECT_TRUE(texted) << last_error();
        }
      }
    }
  }
}

TEST(AstroRobustness, InjectedFailuresGiveNaNOrAnUntouchedStatusFailure) {
  for (const EntryPoint& fn : entry_points()) {
    // 0 means the name was armed; each entry is armed just before its one call.
    ASSERT_EQ(DiagFailNextCall(fn.name.c_str()), 0) << fn.name;
    std::vector<double> out(static_cast<std::size_t>(fn.outputs), 12345.0);
    const int32_t status = fn.call(fn.nominal.data(), out.data());
    EXPECT_EQ(last_error(), fn.name + ": injected failure");
    // The Rot entries fail with status 1 and untouched outputs; the others have no status and
    // signal the failure by filling every output with NaN.
    if (fn.name.rfind("Rot", 0) == 0) {
      EXPECT_EQ(status, 1) << fn.name;
      for (double o : out) EXPECT_EQ(o, 12345.0) << fn.name;
    } else {
      EXPECT_TRUE(astrotest::all_nan(out.data(), fn.outputs)) << fn.name;
    }
    // Armed once: the next call works.
    EXPECT_EQ(fn.call(fn.nominal.data(), out.data()), 0) << fn.name;
    // The nominal call must overwrite the NaN or sentinel values left by the failed call.
    for (double o : out) EXPECT_TRUE(std::isfinite(o)) << fn.name;
  }
  // EnvGetGeoConst can be armed as well and reports the failure as a NaN return.
  ASSERT_EQ(DiagFailNextCall("EnvGetGeoConst"), 0);
  EXPECT_TRUE(std::isnan(EnvGetGeoConst(6)));
  EXPECT_EQ(last_error(), "EnvGetGeoConst: injected failure");
}

}  // namespace
