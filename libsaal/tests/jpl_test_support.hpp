// Helpers of the JPL tests: the installed SPK files, a scratch directory, hand-made SPK files and
// the Sun/Moon call with its result rotated back to J2000.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reference_data.hpp"
#include "saal/AstroFunc.h"
#include "saal/DllMain.h"
#include "saal/TimeFunc.h"
#include "saal_last_error.hpp"

namespace jpl_test {

using Vec = std::array<double, 3>;
using Bytes = std::vector<unsigned char>;

using saal_test::last_error;

inline const std::string kDe421 = (reference_data::skyfield_data_package_dir() / "data" / "de421.bsp").string();
inline const std::string kDe430Excerpt =
    (reference_data::skyfield_package_dir() / "tests" / "data" / "de430-2015-03-02.bsp").string();
inline const std::string kDe441Excerpt =
    (reference_data::skyfield_package_dir() / "tests" / "data" / "de441-1969.bsp").string();

#define JPL_REQUIRE_FILE(path) REQUIRE_REFERENCE_FILE(path)

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A directory removed with its files at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "jpl_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    write_file(file(name), bytes);
    return file(name);
  }

 private:
  std::filesystem::path path_;
};

// Byte-order aware field writers and readers for building and damaging files.
inline void put_u32(Bytes& b, std::size_t at, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) b[at + (big ? 3 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_f64(Bytes& b, std::size_t at, double d, bool big) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) b[at + (big ? 7 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_text(Bytes& b, std::size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }
inline double get_f64_le(const Bytes& b, std::size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{b[at + i]} << (8 * i);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
// Byte offset of word address `a` (8-byte words from 1).
inline std::size_t word_offset(int64_t a) { return static_cast<std::size_t>(8 * (a - 1)); }

// ET (TDB seconds past J2000) of a TT day count since 1950.
inline double et_of_tt(double ds50_tt) { return (ds50_tt - 18263.5) * 86400.0; }
// The UTC day count whose TT is ds50_tt, through the library's own TAI <-> UTC.
inline double utc_of_tt(double ds50_tt) { return TAIToUTC(ds50_tt - 32.184 / 86400.0); }

// A hand-made type-2 segment whose position is exactly linear in time:
// p(et) = a + v (et - init_et), stored as the constant and linear Chebyshev terms of each record.
struct CraftedSegment {
  int32_t target;
  int32_t centre;
  double init_et;
  double interval;
  int32_t records;
  Vec a;
  Vec v;
  int32_t frame = 1;
  int32_t data_type = 2;

  Vec at(double et) const { return {a[0] + v[0] * (et - init_et), a[1] + v[1] * (et - init_et), a[2] + v[2] * (et - init_et)}; }
  double end_et() const { return init_et + interval * records; }
};

inline constexpr int kCraftedCoefficients = 3;
inline constexpr int kCraftedRecordSize = 2 + 3 * kCraftedCoefficients;

enum class Layout { LittleEndian, BigEndian, OldLittleEndian, OldBigEndian };

struct CraftedFile {
  Bytes bytes;
  bool big = false;
  std::vector<int64_t> first_address;  // per segment
  std::vector<int64_t> last_address;
  // Byte offset of integer k (0 target .. 5 last address) of summary i.
  static std::size_t summary_int(int i, int k) { return 1024 + 24 + 40 * i + 16 + 4 * k; }
  static constexpr std::size_t kNsum = 1024 + 16;
  static constexpr std::size_t kNext = 1024;
};

// Record 1 the file record, record 2 the one summary record, record 3 its names, the segment
// data from address 385 (record 4) on.
inline CraftedFile build_spk(const std::vector<CraftedSegment>& segments, Layout layout = Layout::LittleEndian) {
  CraftedFile f;
  f.big = layout == Layout::BigEndian || layout == Layout::OldBigEndian;
  const bool old = layout == Layout::OldLittleEndian || layout == Layout::OldBigEndian;
  int64_t address = 385;
  for (const CraftedSegment& s : segments) {
    f.first_address.push_back(address);
    address += int64_t{s.records} * kCraftedRecordSize + 4;
    f.last_address.push_back(address - 1);
  }
  f.bytes.assign(word_offset(address), 0);
  Bytes& b = f.bytes;
  put_text(b, 0, old ? "NAIF/DAF" : "DAF/SPK ");
  put_u32(b, 8, 2, f.big);
  put_u32(b, 12, 6, f.big);
  std::memset(b.data() + 16, ' ', 60);
  put_text(b, 16, "HAND-MADE TEST FILE");
  put_u32(b, 76, 2, f.big);
  put_u32(b, 80, 2, f.big);
  put_u32(b, 84, static_cast<uint32_t>(address), f.big);
  if (!old) put_text(b, 88, f.big ? "BIG-IEEE" : "LTL-IEEE");

  put_f64(b, CraftedFile::kNext, 0.0, f.big);
  put_f64(b, 1024 + 8, 0.0, f.big);
  put_f64(b, CraftedFile::kNsum, static_cast<double>(segments.size()), f.big);
  std::memset(b.data() + 2048, ' ', 1024);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const CraftedSegment& s = segments[i];
    const std::size_t at = 1024 + 24 + 40 * i;
    put_f64(b, at, s.init_et, f.big);
    put_f64(b, at + 8, s.end_et(), f.big);
    const int32_t ints[6] = {s.target, s.centre, s.frame, s.data_type, static_cast<int32_t>(f.first_address[i]),
                             static_cast<int32_t>(f.last_address[i])};
    for (int k = 0; k < 6; ++k) put_u32(b, at + 16 + 4 * k, static_cast<uint32_t>(ints[k]), f.big);

    std::size_t w = word_offset(f.first_address[i]);
    const double radius = s.interval / 2.0;
    for (int r = 0; r < s.records; ++r) {
      const double mid = s.init_et + (r + 0.5) * s.interval;
      put_f64(b, w, mid, f.big);
      put_f64(b, w + 8, radius, f.big);
      w += 16;
      for (int axis = 0; axis < 3; ++axis) {
        put_f64(b, w, s.a[axis] + s.v[axis] * (mid - s.init_et), f.big);
        put_f64(b, w + 8, s.v[axis] * radius, f.big);
        put_f64(b, w + 16, 0.0, f.big);
        w += 8 * kCraftedCoefficients;
      }
    }
    put_f64(b, w, s.init_et, f.big);
    put_f64(b, w + 8, s.interval, f.big);
    put_f64(b, w + 16, kCraftedRecordSize, f.big);
    put_f64(b, w + 24, s.records, f.big);
  }
  return f;
}

// JplCompSunMoonPos at UTC t, rotated back to J2000 with the library's own inverse rotation.
struct SunMoon {
  int32_t status = -1;
  Vec sun{}, moon{};       // J2000
  Vec sun_teme{}, moon_teme{};
};

inline SunMoon sun_moon_j2000(double ds50_utc) {
  SunMoon r;
  r.status = JplCompSunMoonPos(ds50_utc, r.sun_teme.data(), r.moon_teme.data());
  if (r.status != 0) return r;
  const double zero[3] = {0, 0, 0};
  double ignored[3];
  const double tai = UTCToTAI(ds50_utc);
  EXPECT_EQ(RotDateToJ2K(0, 106, tai, r.sun_teme.data(), zero, r.sun.data(), ignored), 0) << last_error();
  EXPECT_EQ(RotDateToJ2K(0, 106, tai, r.moon_teme.data(), zero, r.moon.data(), ignored), 0) << last_error();
  return r;
}

inline double distance(const Vec& x, const Vec& y) { return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]); }

}  // namespace jpl_test
