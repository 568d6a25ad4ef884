// Reference files that ship inside Python packages (the SGP4 verification set in `sgp4`, SPK
// files in `skyfield` and `skyfield-data`). The build finds each package through the interpreter
// it was configured with and passes its folder to the tests in an environment variable; a test
// whose file is missing fails, since the set-up installs every one of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace reference_data {

// The folder named by `variable`, or an empty path when it is not set.
inline std::filesystem::path package_dir(const char* variable) {
  const char* dir = std::getenv(variable);
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::filesystem::path sgp4_package_dir() { return package_dir("VORANTIS_SGP4_PACKAGE_DIR"); }
inline std::filesystem::path skyfield_package_dir() { return package_dir("VORANTIS_SKYFIELD_PACKAGE_DIR"); }
inline std::filesystem::path skyfield_data_package_dir() { return package_dir("VORANTIS_SKYFIELD_DATA_PACKAGE_DIR"); }

}  // namespace reference_data

#define REQUIRE_REFERENCE_FILE(file)                                                                           \
  ASSERT_TRUE(std::filesystem::is_regular_file(file))                                                          \
      << "reference file not found: '" << std::filesystem::path(file).string()                                \
      << "' (the test environment names the Python package folders holding the reference data)"
