// Helpers shared by the time tests: the last-error text, fixtures and scratch files, and a test base
// that puts the neutral time constants back so later tests see the built-in time scales.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <string_view>

#include "saal/DllMain.h"
#include "saal/TimeFunc.h"
#include "saal_last_error.hpp"

namespace timetest {

using saal_test::last_error;

inline std::string fixture(std::string_view name) { return std::string(LIBSAAL_TEST_DATA) + "/" + std::string(name); }

// A fresh file under the test temp directory holding exactly `bytes`.
inline std::string scratch_file(std::string_view bytes) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes run side by side from writing each other's files.
  const std::string path = ::testing::TempDir() + "time_constants_" + std::to_string(::getpid()) + "_" +
                           std::to_string(counter++) + ".txt";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// One UT1 row dated far ahead and no LEAP rows: identical to having no file at all (built-in leap
// seconds, UT1 - UTC = 0, no polar motion).
inline void load_neutral_table() { ASSERT_EQ(TConLoadFile(fixture("time_constants_neutral.txt").c_str()), 0) << last_error(); }

class WithTimeConstants : public ::testing::Test {
 protected:
  void SetUp() override { load_neutral_table(); }
  void TearDown() override { load_neutral_table(); }
};

constexpr double kSecond = 1.0 / 86400.0;  // in days

}  // namespace timetest
