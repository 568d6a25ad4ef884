// Helpers shared by the TLE tests: last-error text, checksum fixing and the oracle fixture.
#pragma once

#include <array>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "saal/DllMain.h"
#include "saal/Tle.h"
#include "saal_last_error.hpp"

namespace tle_test {

using saal_test::last_error;

// Column 69 recomputed from columns 1-68 (the public rule, written out independently here).
inline std::string with_checksum(std::string line) {
  line.resize(68, ' ');
  int sum = 0;
  for (char c : line) sum += (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? 1 : 0);
  return line + static_cast<char>('0' + sum % 10);
}

// A number written in a fixed-column text, read without the locale.
inline double number_in(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

inline std::string with_columns(std::string line, int first_column, const std::string& text) {
  line.replace(static_cast<std::size_t>(first_column - 1), text.size(), text);
  return line;
}

struct OracleSet {
  std::string line1, line2;
  // satnum ds50 ndot nddot bstar incl raan ecc argp mo n elnum revnum, as the sgp4 package reads them.
  std::array<double, 13> values{};
};

inline std::vector<OracleSet> oracle_sets() {
  std::ifstream in(std::string(LIBSAAL_TEST_DATA) + "/tle_oracle_fields.txt");
  std::vector<OracleSet> sets;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    OracleSet s;
    s.line1 = line;
    std::getline(in, s.line2);
    std::getline(in, line);
    const char* at = line.data();
    const char* end = line.data() + line.size();
    for (double& v : s.values) {
      while (at < end && *at == ' ') ++at;
      at = std::from_chars(at, end, v).ptr;
    }
    sets.push_back(s);
  }
  return sets;
}

struct Parsed {
  int32_t status = -1;
  std::array<double, 64> xa{};
  std::string xs;
  std::string error;
};

inline Parsed parse(const std::string& line1, const std::string& line2) {
  Parsed p;
  char xs[513];
  p.status = TleLinesToArray(line1.c_str(), line2.c_str(), p.xa.data(), xs);
  p.xs = xs;
  if (p.status != 0) p.error = last_error();
  return p;
}

struct Printed {
  int32_t status = -1;
  std::string line1, line2, error;
};

inline Printed print(const std::array<double, 64>& xa, const std::string& xs) {
  Printed p;
  char l1[513], l2[513];
  std::fill(std::begin(l1), std::end(l1), 'x');
  std::fill(std::begin(l2), std::end(l2), 'x');
  p.status = TleGPArrayToLines(xa.data(), xs.c_str(), l1, l2);
  p.line1 = l1;
  p.line2 = l2;
  if (p.status != 0) p.error = last_error();
  return p;
}

// The ISS set of the public format description (both checksums 7).
inline const std::string kIss1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
inline const std::string kIss2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

}  // namespace tle_test
