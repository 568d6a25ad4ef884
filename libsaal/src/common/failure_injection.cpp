/*
 * Keeps the set of armed function names under one mutex, with an atomic count that tracks the
 * set's size so that the usual unarmed call of injected() costs a single relaxed load.
 * arm_failure() adds a name only when it is in the fixed injectable list. injected() removes a
 * matching name under the lock, which makes each arming fire once, and then writes the last-error
 * text. The set lives in a heap object that is never freed, and its mutex takes part in the fork
 * handling.
 */
#include "common/failure_injection.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>

#include "common/last_error.hpp"

namespace saal {
namespace {

// Every exported function except GetLastErrMsg, IsTConFileLoaded and the Diag functions.
constexpr std::string_view kInjectable[] = {
    "GetAllKeyMode", "SetAllKeyMode", "EnvGetGeoConst",
    "TConLoadFile", "TimeComps2ToUTC", "UTCToTimeComps2", "UTCToYrDays", "YrDaysToUTC", "DTGToUTC",
    "UTCToDTG20", "UTCToDTG19", "UTCToDTG17", "UTCToDTG15", "UTCToTAI", "UTCToUT1", "UTCToET",
    "TAIToUTC", "TAIToUT1", "ThetaGrnwchFK4", "ThetaGrnwchFK5",
    "AToN", "NToA", "KozaiToBrouwer", "BrouwerToKozai", "KepToPosVel", "PosVelToKep", "KepToEqnx",
    "EqnxToKep", "KepOscToMean", "ECIToEFGTime", "EFGToECITime", "EFGToECRTime", "ECRToEFGTime",
    "RotJ2KToDate", "RotDateToJ2K", "XYZToLLH", "XYZToLLHTime", "LLHToXYZTime", "ECIToTopoComps",
    "RaDecToAzEl", "RaDecToAzElTime", "RotRADec_DateToEqnx", "RotRADec_EqnxToDate",
    "JplSetParameters", "JplCompSunMoonPos",
    "TleLinesToArray", "TleAddSatFrArray", "TleDuplicateSat", "TleGPArrayToLines", "TleRemoveSat",
    "Sgp4InitSat", "Sgp4RemoveSat", "Sgp4PropDs50UtcPosVel", "Sgp4PropDs50UtcPosVelBatch", "Sgp4PropDs50UtcPosVelSets",
    "Sgp4PropAll",
    "XpGetNativeElts",
    "Sgp4ReepochTLE",
    "ExtEphAddSat", "ExtEphAddSatEphem", "ExtEphAddSatEphemBulk", "ExtEphDs50UTC", "ExtEphGetNumPts", "ExtEphStartEndTime",
    "ExtEphRemoveSat", "SatStateEphCom_OS",
    "ObsB3ToCsv", "ObsAddFrB3Card", "ObsRemove", "ObsGetField", "ObsDataToArray",
};

struct Armed {
  std::mutex mutex;
  std::unordered_set<std::string> names;
};

// Never destroyed: releases during interpreter shutdown still reach it.
Armed& armed() {
  static Armed* instance = new Armed;
  return *instance;
}

// Changed only under the set's lock, and always by the same amount as the set itself, so a zero
// read lets injected() skip the lock entirely.
std::atomic<int> g_armed_count{0};

}  // namespace

bool injected(std::string_view function) {
  if (g_armed_count.load(std::memory_order_relaxed) == 0) return false;
  Armed& a = armed();
  {
    std::lock_guard lock(a.mutex);
    auto it = a.names.find(std::string(function));
    if (it == a.names.end()) return false;
    // Erasing consumes the arming: the next call of the same function runs normally unless it is
    // armed again.
    a.names.erase(it);
    g_armed_count.fetch_sub(1, std::memory_order_relaxed);
  }
  // Runs after the lock is released, so the string building inside fail() never happens while the
  // set is held.
  fail(function, "injected failure");
  return true;
}

int arm_failure(std::string_view function) {
  Armed& a = armed();
  std::lock_guard lock(a.mutex);
  if (function.empty()) {
    // Subtracts the number of names being cleared, so the count returns to zero together with the
    // set; this returns 0 even when nothing was armed.
    g_armed_count.fetch_sub(static_cast<int>(a.names.size()), std::memory_order_relaxed);
    a.names.clear();
    return 0;
  }
  // Unknown names are rejected before the set is touched, so the count only ever covers injectable
  // functions.
  if (std::find(std::begin(kInjectable), std::end(kInjectable), function) == std::end(kInjectable)) return 1;
  // emplace reports false for a name that is already in the set; the call then returns 2 and
  // leaves the count unchanged.
  if (!a.names.emplace(function).second) return 2;
  g_armed_count.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void failure_injection_fork_step(ForkStep step) { fork_step_on(armed().mutex, step); }

}  // namespace saal
