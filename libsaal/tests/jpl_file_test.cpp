// The SPK reader on hand-made and damaged files: byte orders, the old file layout, segment
// precedence, the loaded span, and every refusal with its text, the previous ephemeris kept.
#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "jpl_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/DllMain.h"
#include "saal/TimeFunc.h"

namespace {

using namespace jpl_test;

// Formats with std::to_chars and no precision, which gives the shortest text that reads back to
// the same double. The expected error texts below are built this way so they match how the library
// prints times and epochs.
std::string shortest(double v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// ET seconds at TT ds50 27000, the start of every crafted segment. Each record below spans one day
// (kDay seconds).
const double kE0 = et_of_tt(27000.0);
constexpr double kDay = 86400.0;

// The four chains the reader combines: 0->10 (Sun from the solar-system barycentre), 0->3, 3->301
// (Moon) and 3->399 (Earth), each with four one-day records from kE0, so together they cover TT
// 27000..27004.
CraftedSegment sun_segment() { return {10, 0, kE0, kDay, 4, {1.0e8, 2.0e7, -3.0e6}, {0.001, 0.002, 0.003}}; }
CraftedSegment barycentre_segment() { return {3, 0, kE0, kDay, 4, {-2.0e7, 1.3e8, 5.0e7}, {-29.0, 5.0, 2.0}}; }
CraftedSegment moon_segment() { return {301, 3, kE0, kDay, 4, {3.0e5, 2.0e5, 1.0e5}, {0.5, -0.6, 0.7}}; }
CraftedSegment earth_segment() { return {399, 3, kE0, kDay, 4, {-4000.0, 3000.0, -2000.0}, {0.01, 0.012, -0.013}}; }
// Later in the file than moon_segment and covering its second day only: it holds there.
CraftedSegment moon_override() { return {301, 3, kE0 + kDay, kDay, 1, {3.01e5, 2.0e5, 1.0e5}, {0.4, -0.6, 0.7}}; }

// The order is relied on below: index 2 is the Moon (segments[2], summary index `moon`), and index
// 3 is the Earth summary that "no Earth" alters.
std::vector<CraftedSegment> four_bodies() { return {sun_segment(), barycentre_segment(), moon_segment(), earth_segment()}; }

// Decoys placed after the real segments, with values far off: a Sun in frame 17, a type-3 Moon,
// and a 4->499 body. Later segments take precedence, so any answer within 1e-6 km shows that all
// three were passed over while moon_override was not.
std::vector<CraftedSegment> with_override_and_distractors() {
  CraftedSegment wrong_frame = sun_segment();
  wrong_frame.frame = 17;
  wrong_frame.a = {1e12, 1e12, 1e12};
  CraftedSegment wrong_type = moon_override();
  wrong_type.data_type = 3;
  wrong_type.a = {-1e9, 0, 0};
  CraftedSegment other_body = moon_segment();
  other_body.target = 499;
  other_body.centre = 4;
  return {sun_segment(), barycentre_segment(), moon_segment(), earth_segment(), moon_override(),
          wrong_frame, wrong_type, other_body};
}

// The ET the reader uses for UTC t.
double et_used(double ds50_utc) { return (UTCToTAI(ds50_utc) - 18263.5) * 86400.0 + 32.184; }

struct Expected {
  Vec sun, moon;
};

// Sun from Earth = (0->10) - (0->3) - (3->399); Moon from Earth = (3->301) - (3->399). Both ends
// of the override's span are inclusive, so at TT 27001.0 and 27002.0 the later segment's value is
// expected.
Expected expected_for(double et, bool override_present) {
  const Vec s = sun_segment().at(et), b = barycentre_segment().at(et), e = earth_segment().at(et);
  const bool overridden = override_present && moon_override().init_et <= et && et <= moon_override().end_et();
  const Vec m = overridden ? moon_override().at(et) : moon_segment().at(et);
  Expected x;
  for (int k = 0; k < 3; ++k) {
    x.sun[k] = s[k] - b[k] - e[k];
    x.moon[k] = m[k] - e[k];
  }
  return x;
}

std::string quoted_path(const std::string& path) { return "'" + path + "'"; }

// UTC of the TT start and end of the four-record coverage, so the request matches the files
// exactly.
double crafted_start() { return utc_of_tt(27000.0); }
double crafted_stop() { return utc_of_tt(27004.0); }

TEST(JplFile, HandMadeFilesReadInEveryByteOrderAndLayout) {
  const ScratchDir dir;
  struct Case {
    Layout layout;
    const char* name;
  };
  const Case cases[] = {{Layout::LittleEndian, "little"}, {Layout::BigEndian, "big"},
                        {Layout::OldLittleEndian, "old little"}, {Layout::OldBigEndian, "old big"}};
  for (const Case& c : cases) {
    // The same segments, including the override and decoys, written in each of the four layouts;
    // every layout must give the same answers.
    const std::string path = dir.write(std::string(c.name) + ".bsp", build_spk(with_override_and_distractors(), c.layout).bytes);
    ASSERT_EQ(JplSetParameters(path.c_str(), crafted_start(), crafted_stop()), 0) << c.name << ": " << last_error();
    // Across records, inside and at the ends of the later segment, and at the span's ends.
    for (double tt : {27000.0, 27000.3, 27000.5, 27001.0, 27001.5, 27002.0, 27002.75, 27003.999, 27004.0}) {
      // The TT list includes record joins, both ends of the override (27001.0, 27002.0) and both
      // ends of the span (27000.0, 27004.0).
      const double t = utc_of_tt(tt);
      const SunMoon got = sun_moon_j2000(t);
      ASSERT_EQ(got.status, 0) << c.name << " TT " << tt << ": " << last_error();
      // The expected values use the ET the reader derives from UTC, so the 1e-6 km bound tests the
      // evaluation and not the time conversion.
      const Expected want = expected_for(et_used(t), true);
      EXPECT_LT(distance(got.sun, want.sun), 1e-6) << c.name << " TT " << tt;
      EXPECT_LT(distance(got.moon, want.moon), 1e-6) << c.name << " TT " << tt;
    }
  }
}

TEST(JplFile, LoadedSpanIsTheCoverageWithinTheRequest) {
  const ScratchDir dir;
  const std::string path = dir.write("four.bsp", build_spk(four_bodies()).bytes);
  double sun[3], moon[3];

  // Asked for less than the file holds: exactly the request.
  const double start = utc_of_tt(27001.0), stop = utc_of_tt(27002.0);
  // Request TT 27001..27002 inside a file covering 27000..27004. The loaded span must equal the
  // request, so both ends are accepted and TT-ish 27000.5 is refused.
  ASSERT_EQ(JplSetParameters(path.c_str(), start, stop), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(start, sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(stop, sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(27000.5, sun, moon), 1);
  EXPECT_EQ(last_error(), "JplCompSunMoonPos: ds50 27000.5 outside the loaded span " + shortest(start) + ".." + shortest(stop));

  // Asked for more: the file's own coverage.
  ASSERT_EQ(JplSetParameters(path.c_str(), 20000.0, 30000.0), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27000.0), sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27004.0), sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27004.0) + 1e-6, sun, moon), 1);
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27000.0) - 1e-6, sun, moon), 1);

  // Chains that cover different times: only the common part is loaded.
  std::vector<CraftedSegment> segments = four_bodies();
  // With four records from day 1 the Moon covers days 1..5, while the other chains cover 0..4. The
  // common part is 1..4, so 27000.9 and 27004.1 are refused and 27001.1 is served.
  segments[2].init_et = kE0 + kDay;  // the Moon from day 1 to day 5
  const std::string shifted = dir.write("shifted.bsp", build_spk(segments).bytes);
  ASSERT_EQ(JplSetParameters(shifted.c_str(), 20000.0, 30000.0), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27000.9), sun, moon), 1);
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27001.1), sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27004.1), sun, moon), 1);
}

TEST(JplFile, TimesBetweenSegmentsOfOneBodyAreRefused) {
  const ScratchDir dir;
  std::vector<CraftedSegment> segments = four_bodies();
  // With one record, the first Moon segment covers day 0..1. late_moon covers day 3..4, leaving
  // days 1..3 uncovered, yet the load itself succeeds.
  segments[2].records = 1;  // the Moon: day 0-1 here, day 3-4 below
  CraftedSegment late_moon = moon_segment();
  late_moon.init_et = kE0 + 3 * kDay;
  late_moon.records = 1;
  segments.push_back(late_moon);
  const std::string path = dir.write("gap.bsp", build_spk(segments).bytes);
  ASSERT_EQ(JplSetParameters(path.c_str(), crafted_start(), crafted_stop()), 0) << last_error();
  // Sentinel values show whether a refused call wrote anything.
  double sun[3] = {7, 7, 7}, moon[3] = {7, 7, 7};
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27000.5), sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(utc_of_tt(27003.5), sun, moon), 0) << last_error();
  const double in_gap = utc_of_tt(27002.0);
  // Reset because the two successful calls above overwrote the sentinel.
  sun[0] = 7;
  EXPECT_EQ(JplCompSunMoonPos(in_gap, sun, moon), 1);
  EXPECT_EQ(last_error(), "JplCompSunMoonPos: ds50 " + shortest(in_gap) + " falls in a gap of the loaded ephemeris");
  EXPECT_EQ(sun[0], 7.0);
}

// A file made from the four-body file by `damage`, or "" for no file at all.
struct Refusal {
  // Case label, used only in failure messages.
  const char* name;
  // Applied to a fresh copy of the good file.
  std::function<void(CraftedFile&)> damage;
  std::string text;  // after "JplSetParameters: '<path>'"
};

TEST(JplFile, DamagedFilesAreRefusedWithTheirReasonAndThePreviousEphemerisStays) {
  const ScratchDir dir;
  // Built once and copied for each case, so each damage is applied alone to an intact file.
  const CraftedFile good = build_spk(four_bodies());
  const std::string good_path = dir.write("good.bsp", good.bytes);
  // Loaded first: after every refusal this ephemeris must still answer the probe with
  // bit-identical values.
  ASSERT_EQ(JplSetParameters(good_path.c_str(), crafted_start(), crafted_stop()), 0) << last_error();
  const double probe = utc_of_tt(27001.25);
  double sun0[3], moon0[3];
  ASSERT_EQ(JplCompSunMoonPos(probe, sun0, moon0), 0);

  // DAF addresses count 8-byte words, 1-based. The size limit in the messages is this word count.
  const int64_t words = static_cast<int64_t>(good.bytes.size() / 8);
  const int moon = 2;  // summary index of 3->301
  const std::string moon_span = std::to_string(good.first_address[moon]) + ".." + std::to_string(good.last_address[moon]);
  // Writes the k-th 32-bit integer of a segment summary in the file's byte order. From the cases:
  // k=0 is the target, 1 the centre, 2 the frame, 3 the data type, and 4 and 5 the first and last
  // address.
  auto set_int = [](int summary, int k, int32_t v) {
    return [=](CraftedFile& f) { put_u32(f.bytes, CraftedFile::summary_int(summary, k), static_cast<uint32_t>(v), f.big); };
  };
  // Writes one double at a word address computed from the file, in its byte order.
  auto set_word = [](std::function<int64_t(const CraftedFile&)> address, double v) {
    return [=](CraftedFile& f) { put_f64(f.bytes, word_offset(address(f)), v, f.big); };
  };
  // The segment's last four words are its directory. From the messages, i=1 is INTLEN, i=2 is
  // RSIZE and i=3 is N.
  auto moon_directory = [moon](int i) { return [=](const CraftedFile& f) { return f.last_address[moon] - 3 + i; }; };
  // Record is 0-based, while the messages count from 1 (record 1 here is "record 2"). Word 0 is
  // the midpoint and word 1 the radius.
  auto moon_record_word = [moon](int record, int word) {
    return [=](const CraftedFile& f) { return f.first_address[moon] + record * kCraftedRecordSize + word; };
  };
  auto cut = [](std::size_t size) { return [=](CraftedFile& f) { f.bytes.resize(size); }; };
  auto text_at = [](std::size_t at, const char* t) { return [=](CraftedFile& f) { put_text(f.bytes, at, t); }; };

  const std::string damaged = ": damaged file (";
  // Worked numbers: cut(3000) leaves 375 words, short of the first segment's 385..432. The Moon
  // directory must fill 4 records of 11 words plus 4 directory words, which is 48, so N 5 (59) or
  // RSIZE 12 (52) fail. The backwards span writes at byte 1024 + 24 (three header doubles) + 40 *
  // 2 (two 40-byte summaries) + 8, which is the Moon summary's end ET.
  const Refusal refusals[] = {
      {"empty", cut(0), " is not an SPK file"},
      {"text", [](CraftedFile& f) { f.bytes.assign({'L', 'E', 'A', 'P', ' ', '1', '9', '7', '2', '\n'}); }, " is not an SPK file"},
      {"other DAF kind", text_at(0, "DAF/PCK "), " is not an SPK file"},
      {"unknown number format", text_at(88, "VAX-GFLT"), " is not an SPK file"},
      {"three doubles per summary", [](CraftedFile& f) { put_u32(f.bytes, 8, 3, f.big); }, " is not an SPK file"},
      {"old layout in neither byte order",
       [](CraftedFile& f) {
         // The old-layout identifier, with the number-format field at byte 88 blanked and the
         // integer at byte 12 set to 5. As the case name says, this layout then reads in neither
         // byte order.
         put_text(f.bytes, 0, "NAIF/DAF");
         std::memset(f.bytes.data() + 88, 0, 8);
         put_u32(f.bytes, 12, 5, f.big);
       },
       " is not an SPK file"},
      {"file record cut", cut(500), damaged + "file record shorter than 1024 bytes)"},
      {"cut inside the data", cut(3000), damaged + "segment 0->10 addresses 385..432 outside the file of 375 words)"},
      {"first summary record outside", [](CraftedFile& f) { put_u32(f.bytes, 76, 99, f.big); },
       damaged + "summary record 99 outside the file)"},
      {"summary record pointing at itself", [](CraftedFile& f) { put_f64(f.bytes, CraftedFile::kNext, 2.0, f.big); },
       damaged + "summary records form a loop)"},
      {"next record beyond the file", [](CraftedFile& f) { put_f64(f.bytes, CraftedFile::kNext, 1e300, f.big); },
       damaged + "summary record 2 links to record 1e+300)"},
      {"26 summaries", [](CraftedFile& f) { put_f64(f.bytes, CraftedFile::kNsum, 26.0, f.big); },
       damaged + "summary record 2 claims 26 summaries)"},
      {"fractional summary count", [](CraftedFile& f) { put_f64(f.bytes, CraftedFile::kNsum, 2.5, f.big); },
       damaged + "summary record 2 claims 2.5 summaries)"},
      {"segment end beyond the file", set_int(moon, 5, static_cast<int32_t>(words + 1)),
       damaged + "segment 3->301 addresses " + std::to_string(good.first_address[moon]) + ".." + std::to_string(words + 1) +
           " outside the file of " + std::to_string(words) + " words)"},
      {"segment start at 0", set_int(moon, 4, 0),
       damaged + "segment 3->301 addresses 0.." + std::to_string(good.last_address[moon]) + " outside the file of " +
           std::to_string(words) + " words)"},
      {"negative segment start", set_int(moon, 4, -7),
       damaged + "segment 3->301 addresses -7.." + std::to_string(good.last_address[moon]) + " outside the file of " +
           std::to_string(words) + " words)"},
      {"record count too large", set_word(moon_directory(3), 5.0),
       damaged + "segment 3->301 directory: RSIZE 11 and N 5 do not fill its 48 words)"},
      {"record size too large", set_word(moon_directory(2), 12.0),
       damaged + "segment 3->301 directory: RSIZE 12 and N 4 do not fill its 48 words)"},
      {"record count not finite", set_word(moon_directory(3), NAN),
       damaged + "segment 3->301 directory: RSIZE 11 and N nan do not fill its 48 words)"},
      {"zero interval", set_word(moon_directory(1), 0.0),
       damaged + "segment 3->301 directory: INIT " + shortest(kE0) + ", INTLEN 0)"},
      {"NaN coefficient", set_word(moon_record_word(1, 5), NAN), damaged + "segment 3->301 record 2 has a non-finite coefficient)"},
      {"infinite midpoint", set_word(moon_record_word(3, 0), INFINITY),
       damaged + "segment 3->301 record 4 has a non-finite coefficient)"},
      {"zero radius", set_word(moon_record_word(0, 1), 0.0), damaged + "segment 3->301 record 1 has radius 0)"},
      {"segment span backwards", [](CraftedFile& f) { put_f64(f.bytes, 1024 + 24 + 40 * 2 + 8, kE0 - 1.0, f.big); },
       damaged + "segment 3->301 spans " + shortest(kE0) + ".." + shortest(kE0 - 1.0) + ")"},
      {"Moon in another frame", set_int(moon, 2, 17), ": no type-2 J2000 segment for 3->301"},
      {"Moon of another type", set_int(moon, 3, 3), ": no type-2 J2000 segment for 3->301"},
      {"no Earth", set_int(3, 0, 398), ": no type-2 J2000 segment for 3->399"},
      {"no Sun", set_int(0, 1, 1), ": no type-2 J2000 segment for 0->10"},
  };
  for (const Refusal& r : refusals) {
    CraftedFile f = good;
    r.damage(f);
    // Every case reuses one path, so each write replaces the previous damaged file.
    const std::string path = dir.write("damaged.bsp", f.bytes);
    EXPECT_EQ(JplSetParameters(path.c_str(), crafted_start(), crafted_stop()), 1) << r.name;
    EXPECT_EQ(last_error(), "JplSetParameters: " + quoted_path(path) + r.text) << r.name;
    double sun[3], moon_pos[3];
    // Bit-identical results show that the refused load left the earlier ephemeris in place
    // untouched.
    ASSERT_EQ(JplCompSunMoonPos(probe, sun, moon_pos), 0) << r.name;
    EXPECT_TRUE(std::equal(sun, sun + 3, sun0) && std::equal(moon_pos, moon_pos + 3, moon0)) << r.name;
  }
}

TEST(JplFile, RealFileDamagedOrMissingIsRefusedAndThePreviousEphemerisStays) {
  // The test does not run unless the excerpt file is present.
  JPL_REQUIRE_FILE(kDe430Excerpt);
  const ScratchDir dir;
  ASSERT_EQ(JplSetParameters(kDe430Excerpt.c_str(), 23799.5, 23806.5), 0) << last_error();
  double sun0[3], moon0[3];
  ASSERT_EQ(JplCompSunMoonPos(23803.0, sun0, moon0), 0) << last_error();

  const Bytes original = read_file(kDe430Excerpt);
  // 9376 bytes is 1172 words. The word addresses used below hold only for this exact excerpt.
  ASSERT_EQ(original.size(), 9376u);
  // The excerpt's Moon segment (3->301) spans words 977..1062: two records of 41 words and the
  // directory INIT, INTLEN, RSIZE, N in words 1059..1062.
  Bytes truncated(original.begin(), original.begin() + 5000);
  Bytes renamed = original;
  put_text(renamed, 0, "DAF/XYZ ");
  Bytes bad_rsize = original;
  // Confirms that word 1061 is the Moon's RSIZE of 41 before changing it. N is 2, so 40 * 2 + 4 no
  // longer fills the segment's 86 words.
  ASSERT_EQ(get_f64_le(bad_rsize, word_offset(1061)), 41.0);
  // false selects little-endian, the excerpt's byte order as read by get_f64_le.
  put_f64(bad_rsize, word_offset(1061), 40.0, false);
  Bytes bad_coefficient = original;
  // Word 977 + 41 is the start of the Moon's second record, so the message names record 2.
  put_f64(bad_coefficient, word_offset(977 + 41 + 7), std::numeric_limits<double>::quiet_NaN(), false);

  struct Case {
    std::string path;
    double start, stop;
    std::string text;
  };
  const std::string missing = dir.file("no such file.bsp");
  // Three 200-character components, a path over 600 characters long that does not exist.
  const std::string long_missing = dir.file(std::string(200, 'x')) + "/" + std::string(200, 'y') + "/" + std::string(200, 'z');
  // cut.bsp keeps 5000 bytes, which is 625 words. That is too short for the first segment, 0->1 at
  // 641..688.
  const Case cases[] = {
      {missing, 23799.5, 23806.5, quoted_path(missing) + ": No such file or directory"},
      {dir.file(""), 23799.5, 23806.5, quoted_path(dir.file("")) + ": Is a directory"},
      {dir.write("cut.bsp", truncated), 23799.5, 23806.5,
       quoted_path(dir.file("cut.bsp")) + ": damaged file (segment 0->1 addresses 641..688 outside the file of 625 words)"},
      {dir.write("renamed.bsp", renamed), 23799.5, 23806.5, quoted_path(dir.file("renamed.bsp")) + " is not an SPK file"},
      {dir.write("rsize.bsp", bad_rsize), 23799.5, 23806.5,
       quoted_path(dir.file("rsize.bsp")) + ": damaged file (segment 3->301 directory: RSIZE 40 and N 2 do not fill its 86 words)"},
      {dir.write("nan.bsp", bad_coefficient), 23799.5, 23806.5,
       quoted_path(dir.file("nan.bsp")) + ": damaged file (segment 3->301 record 2 has a non-finite coefficient)"},
      {kDe430Excerpt, 27000.0, 27001.0, quoted_path(kDe430Excerpt) + " does not cover 27000..27001"},
      {kDe430Excerpt, 23790.0, 23798.5, quoted_path(kDe430Excerpt) + " does not cover 23790..23798.5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JplSetParameters(c.path.c_str(), c.start, c.stop), 1) << c.path;
    // Only failures to open (missing file, directory) carry the "cannot open" prefix. The other
    // refusals are reported without it.
    const std::string want = c.text.find(": No such") != std::string::npos || c.text.find(": Is a") != std::string::npos
                                 ? "JplSetParameters: cannot open " + c.text
                                 : "JplSetParameters: " + c.text;
    EXPECT_EQ(last_error(), want);
    double sun[3], moon[3];
    ASSERT_EQ(JplCompSunMoonPos(23803.0, sun, moon), 0);
    EXPECT_TRUE(std::equal(sun, sun + 3, sun0) && std::equal(moon, moon + 3, moon0)) << c.path;
  }
  // A path longer than any fixed buffer is used (and reported) whole.
  EXPECT_EQ(JplSetParameters(long_missing.c_str(), 23799.5, 23806.5), 1);
  // 35 characters: the 31 of "JplSetParameters: cannot open '" and the first four of the scratch
  // path.
  EXPECT_EQ(last_error().substr(0, 35), "JplSetParameters: cannot open '" + dir.file("").substr(0, 4));
  // The whole path is reported, and only the 512-character last-error limit cuts it.
  EXPECT_EQ(last_error().size(), 512u);  // cut at the last-error limit, not before
}

TEST(JplFile, SpanArgumentsAreCheckedFirst) {
  JPL_REQUIRE_FILE(kDe430Excerpt);
  struct Case {
    double start, stop;
    const char* text;
  };
  const Case cases[] = {
      {NAN, 23806.5, "JplSetParameters: span nan..23806.5 is not finite"},
      {23799.5, INFINITY, "JplSetParameters: span 23799.5..inf is not finite"},
      {23806.5, 23806.5, "JplSetParameters: stop 23806.5 is not after start 23806.5"},
      {23806.5, 23799.5, "JplSetParameters: stop 23799.5 is not after start 23806.5"},
  };
  for (const Case& c : cases) {
    // Each bad span is refused with its own text, even though the file itself would load.
    EXPECT_EQ(JplSetParameters(kDe430Excerpt.c_str(), c.start, c.stop), 1);
    EXPECT_EQ(last_error(), c.text);
  }
  // Arms an injected failure for the next JplSetParameters call.
  ASSERT_EQ(DiagFailNextCall("JplSetParameters"), 0);
  EXPECT_EQ(JplSetParameters(kDe430Excerpt.c_str(), 23799.5, 23806.5), 1);
  EXPECT_EQ(last_error(), "JplSetParameters: injected failure");
  // Returns 0 again because the arming is accepted afresh.
  EXPECT_EQ(DiagFailNextCall("JplSetParameters"), 0);  // the failure above consumed the arming
  // Disarms so the load below is real.
  DiagFailNextCall("");

  ASSERT_EQ(JplSetParameters(kDe430Excerpt.c_str(), 23799.5, 23806.5), 0) << last_error();
  double sun[3] = {7, 7, 7}, moon[3] = {7, 7, 7};
  for (double t : {static_cast<double>(NAN), static_cast<double>(-INFINITY)}) {
    EXPECT_EQ(JplCompSunMoonPos(t, sun, moon), 1);
    EXPECT_EQ(last_error(), "JplCompSunMoonPos: ds50 is not finite");
  }
  // A finite time far outside the span gets the span message, and both outputs keep their
  // sentinels.
  EXPECT_EQ(JplCompSunMoonPos(1e300, sun, moon), 1);
  EXPECT_EQ(last_error(), "JplCompSunMoonPos: ds50 1e+300 outside the loaded span 23799.5..23806.5");
  EXPECT_EQ(sun[0], 7.0);
  EXPECT_EQ(moon[2], 7.0);
}

// Runs in the death-test child and reports through its exit code whether the first call, made
// before any load, is refused with no output written.
int exit_code_before_any_load() {
  double sun[3] = {7, 7, 7}, moon[3] = {7, 7, 7};
  const bool refused = JplCompSunMoonPos(27000.0, sun, moon) == 1 &&
                       last_error() == "JplCompSunMoonPos: no JPL ephemeris loaded" && sun[0] == 7.0;
  return refused ? 0 : 1;
}

TEST(JplFile, NothingIsComputedBeforeTheFirstLoad) {
  // In a fresh process (the threadsafe style re-runs this test alone), with no load made yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(exit_code_before_any_load()), ::testing::ExitedWithCode(0), "");
}

TEST(JplFile, ReadersDuringReloadsSeeOneWholeEphemeris) {
  // Two files whose Moons differ by 5000 km; while one thread reloads them in turn, every reader
  // result must be exactly the one or the other file's answer.
  const ScratchDir dir;
  // The second file differs only in the Moon's first coefficient, by 5000 km, so the two answers
  // are distinct and any mix of them is detectable.
  std::vector<CraftedSegment> other = four_bodies();
  other[2].a[0] += 5000.0;
  const std::string first = dir.write("a.bsp", build_spk(four_bodies()).bytes);
  const std::string second = dir.write("b.bsp", build_spk(other).bytes);
  const double t = utc_of_tt(27001.7);
  Vec sun_a, moon_a, sun_b, moon_b;
  // Each file's answer is computed in this process first. The first file is left loaded when the
  // readers start.
  ASSERT_EQ(JplSetParameters(second.c_str(), crafted_start(), crafted_stop()), 0) << last_error();
  ASSERT_EQ(JplCompSunMoonPos(t, sun_b.data(), moon_b.data()), 0);
  ASSERT_EQ(JplSetParameters(first.c_str(), crafted_start(), crafted_stop()), 0) << last_error();
  ASSERT_EQ(JplCompSunMoonPos(t, sun_a.data(), moon_a.data()), 0);
  ASSERT_NE(moon_a, moon_b);

  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, mixed{0}, reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        Vec sun, moon;
        if (JplCompSunMoonPos(t, sun.data(), moon.data()) != 0) {
          ++failures;
        } else if (!((sun == sun_a && moon == moon_a) || (sun == sun_b && moon == moon_b))) {
          ++mixed;
        }
        ++reads;
      }
    });
  }
  // Forty reloads alternate between the files, with odd i loading the first.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(JplSetParameters((i % 2 ? first : second).c_str(), crafted_start(), crafted_stop()), 0);
  while (reads.load() < 1000) std::this_thread::yield();
  done = true;
  for (std::thread& th : readers) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
