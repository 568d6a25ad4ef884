/*
 * Checks the DllMain entry points: key-mode set and get, one-shot failure injection, last-error
 * text and live-key counts. Refused calls return 1 and leave a text of the form "Name: reason"
 * that the shared last_error helper reads back. Some tests end by calling SetAllKeyMode(1), so
 * later tests see key mode 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "saal/DllMain.h"
#include "saal_last_error.hpp"

namespace {

using saal_test::last_error;

TEST(KeyMode, SetAndGetRoundTripAndRefuseOthers) {
  ASSERT_EQ(SetAllKeyMode(1), 0);
  EXPECT_EQ(GetAllKeyMode(), 1);
  ASSERT_EQ(SetAllKeyMode(0), 0);
  EXPECT_EQ(GetAllKeyMode(), 0);
  EXPECT_EQ(SetAllKeyMode(7), 1);
  EXPECT_EQ(last_error(), "SetAllKeyMode: invalid key mode 7");
  EXPECT_EQ(GetAllKeyMode(), 0);
  // Leaves key mode 1 set once the refusal has been shown to keep the old mode 0.
  SetAllKeyMode(1);
}

TEST(FailureInjection, ArmsOnceAndReportsItsText) {
  EXPECT_EQ(DiagFailNextCall("GetAllKeyMode"), 0);
  // Arming a name that is still armed returns 2, not 0.
  EXPECT_EQ(DiagFailNextCall("GetAllKeyMode"), 2);
  EXPECT_EQ(GetAllKeyMode(), -1);
  EXPECT_EQ(last_error(), "GetAllKeyMode: injected failure");
  EXPECT_GE(GetAllKeyMode(), 0);
  EXPECT_EQ(DiagFailNextCall("NoSuchFunction"), 1);
  EXPECT_EQ(last_error(), "DiagFailNextCall: unknown function 'NoSuchFunction'");
  EXPECT_EQ(DiagFailNextCall("GetLastErrMsg"), 1);
  // DiagFailNextCall("GetLastErrMsg") is refused above, while SetAllKeyMode and the empty name are
  // accepted.
  EXPECT_EQ(DiagFailNextCall("SetAllKeyMode"), 0);
  EXPECT_EQ(DiagFailNextCall(""), 0);
  EXPECT_EQ(SetAllKeyMode(1), 0);
}

TEST(LastError, IsPerThread) {
  SetAllKeyMode(9);
  std::string other = "unset";
  // A new thread starts with an empty text, so the refusal from SetAllKeyMode(9) is visible only
  // on this thread.
  std::thread([&] { other = last_error(); }).join();
  EXPECT_EQ(other, "");
  EXPECT_EQ(last_error(), "SetAllKeyMode: invalid key mode 9");
}

TEST(Diagnostics, LiveKeyCountsKnowFourStores) {
  for (int store = 1; store <= 4; ++store) EXPECT_GE(DiagGetLiveKeyCount(store), 0);
  // Only store numbers 1 through 4 are known; 0 and 5 give -1.
  EXPECT_EQ(DiagGetLiveKeyCount(0), -1);
  EXPECT_EQ(DiagGetLiveKeyCount(5), -1);
}

}  // namespace
