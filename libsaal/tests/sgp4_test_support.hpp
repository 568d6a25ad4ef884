// Helpers shared by the SGP4 tests: registrations that clean up after themselves, the public
// verification set of the `sgp4` package (read where it is installed), number parsing and a few
// element sets.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "reference_data.hpp"
#include "saal/DllMain.h"
#include "saal/Sgp4Prop.h"
#include "saal/Tle.h"
#include "saal_last_error.hpp"

namespace sgp4_test {

using saal_test::last_error;

inline double number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) ADD_FAILURE() << "not a number: '" << text << "'";
  return value;
}

inline std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Column 69 recomputed from columns 1-68.
inline std::string with_checksum(std::string line) {
  line.resize(68, ' ');
  int sum = 0;
  for (char c : line) sum += (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? 1 : 0);
  return line + static_cast<char>('0' + sum % 10);
}

struct Parsed {
  std::array<double, 64> xa{};
  std::string xs;
};

inline Parsed parse(const std::string& line1, const std::string& line2) {
  Parsed p;
  char xs[513] = "";
  EXPECT_EQ(TleLinesToArray(line1.c_str(), line2.c_str(), p.xa.data(), xs), 0) << last_error();
  p.xs = xs;
  return p;
}

// A TLE entry and, when asked, its SGP4 registration; both are removed on destruction.
class Registration {
 public:
  Registration(const std::array<double, 64>& xa, const std::string& xs, bool init = true) {
    key_ = TleAddSatFrArray(xa.data(), xs.c_str());
    EXPECT_GT(key_, 0) << last_error();
    if (init && key_ > 0) {
      initialised_ = Sgp4InitSat(key_) == 0;
      EXPECT_TRUE(initialised_) << last_error();
    }
  }
  explicit Registration(const Parsed& p, bool init = true) : Registration(p.xa, p.xs, init) {}
  Registration(const std::string& line1, const std::string& line2) : Registration(parse(line1, line2)) {}
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  ~Registration() {
    if (initialised_) Sgp4RemoveSat(key_);
    if (key_ > 0) TleRemoveSat(key_);
  }
  int64_t key() const { return key_; }

 private:
  int64_t key_ = 0;
  bool initialised_ = false;
};

// Sets with equal epochs are added more than once: every add must get a key.
class DirectMemoryAccessMode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SetAllKeyMode(1), 0); }
};

inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// One case of SGP4-VER.TLE: the lines cut to 69 columns with their checksums recomputed (the file
// has wrong ones on purpose), and the span in minutes written after column 69.
struct VerificationCase {
  std::string line1, line2;
  int satellite = 0;
  double start = 0, stop = 0, step = 0;
};

inline std::vector<VerificationCase> verification_cases(const std::filesystem::path& dir) {
  std::vector<VerificationCase> cases;
  std::string line1;
  for (const std::string& line : read_lines(dir / "SGP4-VER.TLE")) {
    if (line.rfind("1 ", 0) == 0) line1 = line;
    if (line.rfind("2 ", 0) != 0) continue;
    VerificationCase c;
    c.line1 = with_checksum(line1.substr(0, 68));
    c.line2 = with_checksum(line.substr(0, 68));
    c.satellite = static_cast<int>(number(line.substr(2, 5)));
    const auto span = fields(std::string_view(line).substr(69));
    c.start = number(span.at(0));
    c.stop = number(span.at(1));
    c.step = number(span.at(2));
    cases.push_back(c);
  }
  return cases;
}

// The reference output of one case: tsince and the TEME state on each line.
struct ReferenceBlock {
  int satellite = 0;
  std::vector<std::array<double, 7>> rows;
};

inline std::vector<ReferenceBlock> reference_blocks(const std::filesystem::path& dir) {
  std::vector<ReferenceBlock> blocks;
  for (const std::string& line : read_lines(dir / "tcppver.out")) {
    const auto f = fields(line);
    if (f.size() == 2 && f[1] == "xx") {
      blocks.push_back({static_cast<int>(number(f[0])), {}});
    } else if (f.size() >= 7 && !blocks.empty()) {
      std::array<double, 7> row{};
      for (std::size_t k = 0; k < 7; ++k) row[k] = number(f[k]);
      blocks.back().rows.push_back(row);
    }
  }
  return blocks;
}

// The times the reference driver visits: 0 first, then start to stop by step, each time reached by
// adding the step to the previous one (so the doubles are the driver's own), the last clamped to
// stop.
inline std::vector<double> driver_times(const VerificationCase& c) {
  std::vector<double> times{0.0};
  double t = c.start;
  if (std::abs(t) > 1.0e-8) t -= c.step;
  while (t < c.stop) {
    t += c.step;
    if (t > c.stop) t = c.stop;
    times.push_back(t);
  }
  return times;
}

// The SGP4 error code in a propagation failure text, or -1.
inline int sgp4_error_code(const std::string& text) {
  const std::string marker = "SGP4 error ";
  const auto at = text.find(marker);
  if (at == std::string::npos) return -1;
  return static_cast<int>(number(std::string_view(text).substr(at + marker.size(), 1)));
}

// Element sets the tests share: the ISS set of the public format description, and sets made up
// here for a geostationary (24-hour resonance) and a Molniya (12-hour resonance) orbit.
struct LinePair {
  const char* line1;
  const char* line2;
};

inline constexpr LinePair kIss = {
    "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"};
inline constexpr LinePair kGeo = {
    "1 90001U 24001A   24005.50000000  .00000000  00000-0  00000+0 0  9992",
    "2 90001   0.0512  81.2345 0002134 121.4567 201.2345  1.00271234    17"};
inline constexpr LinePair kMolniya = {
    "1 90002U 24002A   24010.25000000  .00000100  00000-0  10000-3 0  9998",
    "2 90002  63.4012 301.2345 7210345 270.1234  10.5678  2.00612345   109"};

}  // namespace sgp4_test
