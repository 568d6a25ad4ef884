// An allocation that fails inside an entry point is a failure of its own kind: the function fails
// with "<Fn>: out of memory" and GetLastErrCode 2, leaves the store as it was, and the same call
// succeeds once memory is there again.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include "saal/DllMain.h"
#include "saal/ExtEphem.h"
#include "saal_last_error.hpp"

namespace {

using saal_test::last_error;

std::size_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
  return 0;
}

// The address space limited to what is in use plus `headroom` bytes while it lives.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::size_t headroom) {
    getrlimit(RLIMIT_AS, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = address_space_in_use() + headroom;
    setrlimit(RLIMIT_AS, &limited);
  }
  ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }

 private:
  rlimit saved_{};
};

TEST(OutOfMemory, IsAFailureOfItsOwnCodeThatLeavesTheStoreAsItWas) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory takes the address space first";
#endif
  const int64_t key = ExtEphAddSat(1, 27000.0, 6378.135, 0.0743669161, 1);
  ASSERT_GT(key, 0);
  // 60 bytes a point stored: four million of them need far more than the limit leaves.
  constexpr std::size_t n = 4'000'000;
  std::vector<double> times(n), pos_vel(6 * n, 1.0);
  for (std::size_t i = 0; i < n; ++i) times[i] = 27000.0 + static_cast<double>(i) * 1e-5;
  int32_t status = 0;
  {
    const AddressSpaceLimit limit(16u << 20);
    status = ExtEphAddSatEphemBulk(key, static_cast<int32_t>(n), times.data(), pos_vel.data(), nullptr);
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(GetLastErrCode(), 2);
  EXPECT_EQ(last_error(), "ExtEphAddSatEphemBulk: out of memory");
  int32_t points = -1;
  ASSERT_EQ(ExtEphGetNumPts(key, &points), 0);
  EXPECT_EQ(points, 0);

  ASSERT_EQ(ExtEphAddSatEphemBulk(key, static_cast<int32_t>(n), times.data(), pos_vel.data(), nullptr), 0);
  ASSERT_EQ(ExtEphGetNumPts(key, &points), 0);
  EXPECT_EQ(points, static_cast<int32_t>(n));
  // Any other failure is of code 1 again.
  EXPECT_EQ(ExtEphAddSatEphemBulk(key, -1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(GetLastErrCode(), 1);
  EXPECT_EQ(ExtEphRemoveSat(key), 0);
}

}  // namespace
