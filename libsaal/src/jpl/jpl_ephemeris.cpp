/*
 * Builds an ephemeris of four Chebyshev chains for a UTC span and evaluates the geocentric Sun and
 * Moon from it. `load_ephemeris` converts the span to ET and requires the file to hold a type-2
 * J2000 segment for every chain. It loads the segments that overlap the span, then intersects the
 * four chains' coverage to set the UTC span callers may ask for. `sun_and_moon` picks, in each
 * chain, the segment that holds the time and combines the four vectors. Loaded ephemerides are
 * swapped in whole through a Published holder.
 */
#include "jpl/jpl_ephemeris.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "common/day_count_constants.hpp"
#include "common/last_error.hpp"
#include "saal/TimeFunc.h"

namespace saal::jpl {
namespace {

// The J2000 epoch as a ds50 day count.
constexpr double kJ2000Ds50 = 18263.5;
// How far outside a segment's span an evaluation may reach: UTC <-> ET round trips at the ends
// of the loaded span move a time by microseconds.
constexpr double kEdgeToleranceSeconds = 1e-3;

struct ChainCode {
  int32_t centre;
  int32_t target;
};
// Listed in the order of the Chain enum, which `sun_and_moon` relies on when it indexes `chains`
// and `p`.
constexpr ChainCode kChainCodes[4] = {{0, 10}, {0, 3}, {3, 301}, {3, 399}};

bool is_chain_segment(const SegmentSummary& s, ChainCode c) {
  // Only frame 1 and type 2 qualify. Segments for the same bodies in another frame or type are
  // ignored.
  return s.frame == 1 && s.data_type == 2 && s.centre == c.centre && s.target == c.target;
}

using Intervals = std::vector<std::array<double, 2>>;

// Union of the segments' spans clipped to [lo, hi], as sorted disjoint intervals.
Intervals chain_coverage(const std::vector<ChebyshevSegment>& segments, double lo, double hi) {
  Intervals spans;
  for (const ChebyshevSegment& s : segments) {
    const double a = std::max(lo, s.start_et()), b = std::min(hi, s.end_et());
    if (a <= b) spans.push_back({a, b});
  }
  std::sort(spans.begin(), spans.end());
  Intervals merged;
  for (const auto& span : spans) {
    // Touching or overlapping spans merge. For example, [0,5], [5,8] and [10,12] become [0,8] and
    // [10,12].
    if (!merged.empty() && span[0] <= merged.back()[1])
      merged.back()[1] = std::max(merged.back()[1], span[1]);
    else
      merged.push_back(span);
  }
  return merged;
}

Intervals intersect(const Intervals& x, const Intervals& y) {
  Intervals out;
  std::size_t i = 0, j = 0;
  // Walks both sorted lists together. Each step drops the interval that ends first, because it can
  // overlap nothing further in the other list.
  while (i < x.size() && j < y.size()) {
    const double a = std::max(x[i][0], y[j][0]), b = std::min(x[i][1], y[j][1]);
    // Only overlaps of positive length are kept, so two chains that share a single instant do not
    // count as covering it.
    if (a < b) out.push_back({a, b});
    (x[i][1] < y[j][1]) ? ++i : ++j;
  }
  return out;
}

double utc_from_et(double et) { return TAIToUTC(tai_from_et(et)); }

// The segment of a chain that holds `et`: the last one in file order whose span contains it,
// else (only at the rounded ends of the loaded span) the last one within the edge tolerance.
const ChebyshevSegment* holding_segment(const std::vector<ChebyshevSegment>& chain, double et) {
  // The first pass looks for an exact hold. Only if no segment holds the time does the second pass
  // allow the tolerance.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->start_et() <= et && et <= it->end_et()) return &*it;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (it->start_et() - kEdgeToleranceSeconds <= et && et <= it->end_et() + kEdgeToleranceSeconds) return &*it;
  return nullptr;
}

}  // namespace

double et_from_tai(double ds50_tai) noexcept { return (ds50_tai - kJ2000Ds50) * kSecondsPerDay + kTtMinusTaiSeconds; }

double tai_from_et(double et) noexcept { return kJ2000Ds50 + (et - kTtMinusTaiSeconds) / kSecondsPerDay; }

bool JplEphemeris::sun_and_moon(double et, double sun[3], double moon[3]) const {
  double p[4][3];
  // A chain with no segment at et fails the whole call. This includes gaps inside the loaded span,
  // and sun and moon are then left untouched.
  for (int c = 0; c < 4; ++c) {
    const ChebyshevSegment* seg = holding_segment(chains[c], et);
    if (seg == nullptr) return false;
    seg->position(et, p[c]);
  }
  for (int k = 0; k < 3; ++k) {
    // Sun from Earth = Sun from the barycentre − Earth-Moon barycentre − Earth from the Earth-Moon
    // barycentre. Moon from Earth = Moon − Earth, both from the Earth-Moon barycentre.
    sun[k] = p[SunFromBarycentre][k] - p[EarthMoonFromBarycentre][k] - p[EarthFromEarthMoon][k];
    moon[k] = p[MoonFromEarthMoon][k] - p[EarthFromEarthMoon][k];
  }
  return true;
}

std::unique_ptr<const JplEphemeris> load_ephemeris(const std::string& path, double start_utc, double stop_utc) {
  const double start_et = et_from_tai(UTCToTAI(start_utc));
  const double stop_et = et_from_tai(UTCToTAI(stop_utc));
  // Catches a UTC conversion that yields a non-finite value.
  if (!std::isfinite(start_et) || !std::isfinite(stop_et))
    throw SpkError("cannot convert " + shortest(start_utc) + ".." + shortest(stop_utc) + " to ephemeris time");

  const DafFile file(path);
  const std::vector<SegmentSummary> summaries = file.summaries();
  // Checks every chain against the whole file before loading anything, regardless of the span.
  for (const ChainCode code : kChainCodes) {
    if (std::none_of(summaries.begin(), summaries.end(), [&](const SegmentSummary& s) { return is_chain_segment(s, code); }))
      throw SpkError(quoted(path) + ": no type-2 J2000 segment for " + std::to_string(code.centre) + "->" +
                     std::to_string(code.target));
  }

  auto e = std::make_unique<JplEphemeris>();
  for (int c = 0; c < 4; ++c) {
    for (const SegmentSummary& s : summaries) {
      if (!is_chain_segment(s, kChainCodes[c])) continue;
      // Checked before the overlap test below, so a corrupt span is never silently skipped.
      if (!(std::isfinite(s.start_et) && std::isfinite(s.end_et) && s.start_et <= s.end_et))
        file.damaged("segment " + std::to_string(s.centre) + "->" + std::to_string(s.target) + " spans " +
                     shortest(s.start_et) + ".." + shortest(s.end_et));
      // Segments that lie wholly outside the span are not loaded.
      if (s.end_et < start_et || s.start_et > stop_et) continue;
      e->chains[c].push_back(ChebyshevSegment::load(file, s, start_et, stop_et));
    }
  }

  Intervals covered = chain_coverage(e->chains[0], start_et, stop_et);
  for (int c = 1; c < 4; ++c) covered = intersect(covered, chain_coverage(e->chains[c], start_et, stop_et));
  if (covered.empty())
    throw SpkError(quoted(path) + " does not cover " + shortest(start_utc) + ".." + shortest(stop_utc));
  // When coverage reaches the requested start, start_utc is kept exactly and no ET-to-UTC round
  // trip happens. Otherwise the converted start of coverage is used, never earlier than start_utc.
  // The end is handled the same way.
  e->first_utc = covered.front()[0] <= start_et ? start_utc : std::max(start_utc, utc_from_et(covered.front()[0]));
  e->last_utc = covered.back()[1] >= stop_et ? stop_utc : std::min(stop_utc, utc_from_et(covered.back()[1]));
  return e;
}

EphemerisView current_ephemeris() { return Published<JplEphemeris>::instance().view(); }

void publish_ephemeris(std::unique_ptr<const JplEphemeris> e) { Published<JplEphemeris>::instance().publish(std::move(e)); }

}  // namespace saal::jpl
