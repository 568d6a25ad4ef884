// Sun and Moon from the installed JPL files, against skyfield (and astropy for the TEME axes).
//
// Reference figures: skyfield 1.x, `(sun - earth).at(t).position.km` and `(moon - earth)...` from
// the same files (geometric, the files' ICRF axes). Our J2000 is that same frame: the 0.02"
// frame bias between ICRF and FK5 J2000 is neglected on both sides, so the comparison in J2000
// needs no frame tolerance. TEME figures: those vectors taken through astropy's GCRS -> TEME
// (IAU 2006/2000A with frame bias), which differs from the IAU-1976/1980 TEME by under 0.1".
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <charconv>
#include <cmath>
#include <string>

#include "jpl_test_support.hpp"
#include "saal/AstroFunc.h"
#include "saal/TimeFunc.h"

namespace {

using namespace jpl_test;

struct Reference {
  double ds50;  // TT (TDB) for the same-instant tables, UTC for the others
  Vec sun;
  Vec moon;
};

// skyfield at TDB = the given TT day count (passed to it as whole day plus exact fraction).
const Reference kDe421SameInstant[] = {
    {3653.25, {26538124.313857764, -132739461.79585475, -57563227.1626911}, {256490.61348284612, -248865.49825412856, -83489.30206533796}},
    {8000.0, {-65969288.30177689, -121183144.1268555, -52548644.59362135}, {344401.8689560893, -138107.94119479382, -42094.98679634995}},
    {16000.75, {-130913723.28537203, -65063518.08216259, -28209150.308937144}, {139440.69784485403, -341227.3454212854, -119661.15379463336}},
    {18263.5, {26499033.629976094, -132757417.37117107, -57556718.419932246}, {-291608.3853096391, -266716.83294677985, -76102.4871467873}},
    {24473.125, {27191395.408238504, -132642614.18427591, -57501645.62094195}, {267372.6001611199, -266353.21543276927, -101759.98085200011}},
    {27033.5, {36325218.94278033, -130787754.99185693, -56695103.88545296}, {-345025.66658292466, -175684.10725263276, -81914.77822842488}},
    {31000.0, {-90704382.69929357, -107305332.3430726, -46510964.4113807}, {35766.56400262499, -381669.9140980337, -127700.98025163}},
    {36525.5, {24383912.34378296, -133109156.64126678, -57691873.22502347}, {368448.4897770893, 56766.0540396372, 52008.91738543033}},
};

// A ds50 reaches us as UTC, so the library's own TAI <-> UTC round trip moves it by up to about
// 1e-6 s: 3e-5 km for the Sun (30 km/s), 1e-6 km for the Moon (1 km/s).
constexpr double kSameInstantSunKm = 1e-4;
constexpr double kSameInstantMoonKm = 1e-5;

void expect_same_instant(const Reference* rows, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Reference& r = rows[i];
    const SunMoon got = sun_moon_j2000(utc_of_tt(r.ds50));
    ASSERT_EQ(got.status, 0) << last_error();
    EXPECT_LT(distance(got.sun, r.sun), kSameInstantSunKm) << "TT " << r.ds50;
    EXPECT_LT(distance(got.moon, r.moon), kSameInstantMoonKm) << "TT " << r.ds50;
  }
}

TEST(JplSunMoon, De421MatchesSkyfieldAtTheSameInstant) {
  JPL_REQUIRE_FILE(kDe421);
  ASSERT_EQ(JplSetParameters(kDe421.c_str(), 3653.0, 36526.0), 0) << last_error();
  expect_same_instant(kDe421SameInstant, std::size(kDe421SameInstant));
}

TEST(JplSunMoon, ExcerptWithTwoSegmentsPerBodyUsesEachWhereItHolds) {
  // de441-1969 holds each body in two segments that meet at TDB JD 2440432.5 (ds50 7151.0); the
  // later one in the file holds at the meeting instant.
  JPL_REQUIRE_FILE(kDe441Excerpt);
  ASSERT_EQ(JplSetParameters(kDe441Excerpt.c_str(), 7140.0, 7160.0), 0) << last_error();
  const Reference rows[] = {
      {7147.5, {-84382198.99306653, 115906012.47741121, 50259797.501945995}, {-21509.442900864684, -316583.79727863066, -172321.27305246732}},
      {7150.999, {-91570409.78799856, 111150960.4056821, 48198002.94928079}, {273984.77817298914, -207228.295043758, -108952.67682713812}},
      {7151.0, {-91572420.26850526, 111149545.99581464, 48197389.69517083}, {274048.3198992133, -207167.342037404, -108918.66556675843}},
      {7153.9, {-97292551.95752692, 106917566.42897458, 46362534.36489221}, {374426.38460339315, 6196.588983379342, 8551.487076707968}},
  };
  expect_same_instant(rows, std::size(rows));
}

TEST(JplSunMoon, ShortFileIsAcceptedForTheTimesItCovers) {
  // The DE430 excerpt covers the Moon for TDB ds50 23799..23807 only; asked for 1960-2050 it
  // loads, and the loaded span is that coverage (TDB - 67.184 s in March 2015, as UTC).
  JPL_REQUIRE_FILE(kDe430Excerpt);
  ASSERT_EQ(JplSetParameters(kDe430Excerpt.c_str(), 3653.0, 36526.0), 0) << last_error();
  const Reference rows[] = {
      {23800.2, {138387540.92921424, -48581094.26435355, -21061503.880390067}, {-55379.19465383173, 373372.8486071578, 122594.46890025689}},
      {23806.9, {143868811.95995376, -33451821.02486272, -14502397.542049881}, {-405305.94977737573, 14890.43176718772, -1723.2764208443575}},
  };
  expect_same_instant(rows, std::size(rows));

  double sun[3] = {7, 7, 7}, moon[3] = {7, 7, 7};
  ASSERT_EQ(JplCompSunMoonPos(23810.0, sun, moon), 1);
  EXPECT_EQ(sun[0], 7.0);
  const std::string text = last_error();
  const std::string head = "JplCompSunMoonPos: ds50 23810 outside the loaded span ";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  const std::string span = text.substr(head.size());
  const std::size_t dots = span.find("..");
  ASSERT_NE(dots, std::string::npos) << text;
  double first = 0, last = 0;
  std::from_chars(span.data(), span.data() + dots, first);
  std::from_chars(span.data() + dots + 2, span.data() + span.size(), last);
  if (std::abs((UTCToTAI(23803.0) - 23803.0) * 86400.0 - 35.0) < 1e-6) {  // TAI - UTC as in 2015
    EXPECT_NEAR(first, 23799.0 - 67.184 / 86400.0, 1e-9);
    EXPECT_NEAR(last, 23807.0 - 67.184 / 86400.0, 1e-9);
  }
  EXPECT_EQ(JplCompSunMoonPos(first, sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(last, sun, moon), 0) << last_error();
  EXPECT_EQ(JplCompSunMoonPos(std::nextafter(first, 0.0), sun, moon), 1);
}

TEST(JplSunMoon, UtcTimesMatchSkyfieldOwnTimeScale) {
  // Here skyfield converts UTC itself (leap seconds, TT, and TDB - TT which we neglect: below
  // 1.7 ms, so 2 m for the Moon and 50 m for the Sun). A leap second or the 32.184 s missing
  // would show as 1 km for the Moon.
  JPL_REQUIRE_FILE(kDe421);
  ASSERT_EQ(JplSetParameters(kDe421.c_str(), 3653.0, 36526.0), 0) << last_error();
  const Reference rows[] = {
      {10958.0, {25548867.410979398, -132904092.07112396, -57628475.12082972}, {43838.452042483834, 362323.67393666407, 122609.77304083237}},
      {24473.0, {26871880.071952555, -132697684.25956859, -57525505.28345856}, {259679.75240159698, -273639.7092591075, -103931.38781262797}},
      {27033.5 + 187.25 / 86400.0, {36332747.02573452, -130785999.84498633, -56694343.38975735}, {-344889.91985976766, -175870.91552507697, -82019.54285645034}},
      {36525.75, {25030678.94399177, -133007201.94195569, -57647709.116352506}, {364641.71544656757, 77609.97438353756, 59588.153936872935}},
  };
  // skyfield's leap seconds; a time-constants file loaded earlier in this process may differ.
  const double tai_minus_utc[] = {19.0, 37.0, 37.0, 37.0};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (std::abs((UTCToTAI(rows[i].ds50) - rows[i].ds50) * 86400.0 - tai_minus_utc[i]) > 1e-6)
      GTEST_SKIP() << "the loaded time constants give other leap seconds than skyfield at ds50 " << rows[i].ds50;
  for (const Reference& r : rows) {
    const SunMoon got = sun_moon_j2000(r.ds50);
    ASSERT_EQ(got.status, 0) << last_error();
    EXPECT_LT(distance(got.sun, r.sun), 0.1) << "UTC " << r.ds50;
    EXPECT_LT(distance(got.moon, r.moon), 0.01) << "UTC " << r.ds50;
  }
}

double angle_arcsec(const Vec& a, const Vec& b) {
  const Vec c = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::atan2(std::hypot(c[0], c[1], c[2]), dot) * 206264.80624709636;
}

TEST(JplSunMoon, OutputIsInTemeOfDate) {
  // astropy's TEME of the skyfield vectors: the two models of date differ by the 0.02" frame
  // bias plus the drift of IAU-1976 precession and IAU-1980 nutation from IAU 2006/2000A, under
  // 0.1" up to 2050 (0.08" measured then). J2000 axes would be off by arcminutes (50"/year of
  // precession). For the Moon 0.2" is 0.4 km.
  JPL_REQUIRE_FILE(kDe421);
  ASSERT_EQ(JplSetParameters(kDe421.c_str(), 3653.0, 36526.0), 0) << last_error();
  const Reference rows[] = {
      {10958.0, {24841287.00432159, -133019234.46912183, -57672152.562597185}, {45698.536352025425, 362128.6773704736, 122506.63581412466}},
      {24473.0, {27470444.163785186, -132596906.41047217, -57475144.300710626}, {260888.2308796605, -272654.6929524266, -103492.73917767688}},
      {27033.5 + 187.25 / 86400.0, {37166046.6626871, -130586443.87634677, -56614136.7988713}, {-343749.19981545437, -177716.54244557422, -82826.07877780286}},
      {36525.75, {26797830.710899584, -132718913.36161456, -57517608.855819255}, {363455.5241327368, 81682.56531078707, 61365.11516685386}},
  };
  for (const Reference& r : rows) {
    const SunMoon got = sun_moon_j2000(r.ds50);
    ASSERT_EQ(got.status, 0) << last_error();
    EXPECT_LT(angle_arcsec(got.sun_teme, r.sun), 0.2) << "UTC " << r.ds50;
    EXPECT_LT(angle_arcsec(got.moon_teme, r.moon), 0.2) << "UTC " << r.ds50;
    EXPECT_LT(distance(got.moon_teme, r.moon), 1.0) << "UTC " << r.ds50;
  }
}

}  // namespace

TEST(JplSunMoon, PositionsAreReadWhileAnotherThreadReloads) {
  // Each reload replaces (and frees) the ephemeris the readers may be using.
  JPL_REQUIRE_FILE(kDe430Excerpt);
  ASSERT_EQ(JplSetParameters(kDe430Excerpt.c_str(), 3653.0, 36526.0), 0) << last_error();
  double sun0[3], moon0[3];
  ASSERT_EQ(JplCompSunMoonPos(23803.0, sun0, moon0), 0) << last_error();
  std::atomic<bool> loading{true};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      do {
        double sun[3], moon[3];
        if (JplCompSunMoonPos(23803.0, sun, moon) != 0 || sun[0] != sun0[0] || moon[2] != moon0[2]) wrong.fetch_add(1);
      } while (loading.load());
    });
  int failed_loads = 0;
  for (int i = 0; i < 100; ++i) failed_loads += JplSetParameters(kDe430Excerpt.c_str(), 3653.0, 36526.0);
  loading.store(false);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failed_loads, 0);
  EXPECT_EQ(wrong.load(), 0);
}
