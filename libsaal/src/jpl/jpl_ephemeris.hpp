// The loaded JPL ephemeris: the Sun, Earth-Moon barycentre, Moon and Earth chains over the span
// asked for, published whole so readers never see a partly built one.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/published.hpp"
#include "jpl/chebyshev_segment.hpp"

namespace saal::jpl {

// The four chains, by centre -> target.
enum Chain : int { SunFromBarycentre = 0, EarthMoonFromBarycentre = 1, MoonFromEarthMoon = 2, EarthFromEarthMoon = 3 };

struct JplEphemeris {
  // Segments of each chain in file order: for a time several cover, the last one holds.
  std::array<std::vector<ChebyshevSegment>, 4> chains;
  // The loaded span as UTC day counts: from the first covered instant to the last.
  double first_utc = 0.0;
  double last_utc = 0.0;

  // True when all four chains cover `et` (to a millisecond, so UTC/ET round trips at the ends
  // still answer). Fills the geocentric Sun and Moon, km, in the file's frame.
  bool sun_and_moon(double et, double sun[3], double moon[3]) const;
};

// Reads `path` and keeps what [start_utc, stop_utc] needs. SpkError with the reason.
std::unique_ptr<const JplEphemeris> load_ephemeris(const std::string& path, double start_utc, double stop_utc);

// The current ephemeris (null before the first successful load), held while the view lives.
using EphemerisView = Published<JplEphemeris>::View;
EphemerisView current_ephemeris();
// Makes `e` current; the one it replaces is freed once no view holds it.
void publish_ephemeris(std::unique_ptr<const JplEphemeris> e);

// TDB (taken as TT) seconds past J2000 for a TAI day count, and back.
double et_from_tai(double ds50_tai) noexcept;
double tai_from_et(double et) noexcept;

}  // namespace saal::jpl
