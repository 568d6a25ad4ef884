/*
 * Loads the Chebyshev position records of one segment that a requested span needs, then evaluates
 * positions from them. `load` reads and checks the four directory words at the segment's end
 * (INIT, INTLEN, RSIZE, N). It clips the requested span to the segment's own span, finds the first
 * and last records it touches, reads only those, and checks each one. `position` maps a time to a
 * kept record, scales it by that record's midpoint and radius, and sums each axis's series.
 */
#include "jpl/chebyshev_segment.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/last_error.hpp"

namespace saal::jpl {
namespace {

// Sum of c[k] T_k(s), k < n, by Clenshaw's recurrence.
double chebyshev_sum(const double* c, int64_t n, double s) {
  // b1 and b2 carry the two previous terms of the recurrence. With n = 1 the loop does not run and
  // the sum is c[0].
  double b1 = 0.0, b2 = 0.0;
  for (int64_t k = n - 1; k >= 1; --k) {
    const double b0 = c[k] + 2.0 * s * b1 - b2;
    b2 = b1;
    b1 = b0;
  }
  return c[0] + s * b1 - b2;
}

// A whole number from 1 to 9e15, so the later casts to int64_t are exact and in range.
bool is_count(double v) { return std::isfinite(v) && v >= 1.0 && v <= 9.0e15 && std::floor(v) == v; }

// Index of the record holding `et`, clamped to [lo, hi] before any conversion to an integer.
int64_t record_index(double et, double init, double interval, int64_t lo, int64_t hi) {
  // The quotient is compared as a double before any cast, so a huge or NaN value never reaches an
  // undefined conversion. For example, INIT 0, INTLEN 100 and et 250 give record 2.
  const double i = std::floor((et - init) / interval);
  if (!(i >= static_cast<double>(lo))) return lo;  // NaN included
  if (i >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(i);
}

}  // namespace

ChebyshevSegment ChebyshevSegment::load(const DafFile& file, const SegmentSummary& summary, double from_et, double to_et) {
  const std::string name = "segment " + std::to_string(summary.centre) + "->" + std::to_string(summary.target);
  const int64_t words = summary.last_address - summary.first_address + 1;
  if (words < 4) file.damaged(name + " is too short for its directory");

  double directory[4];
  file.read_doubles(summary.last_address - 3, 4, directory);
  const double init = directory[0], interval = directory[1], rsize = directory[2], n = directory[3];
  if (!std::isfinite(init) || !std::isfinite(interval) || !(interval > 0.0))
    file.damaged(name + " directory: INIT " + shortest(init) + ", INTLEN " + shortest(interval));
  // RSIZE must be 2 + 3k with k ≥ 1: midpoint, radius, then k coefficients per axis. N records of
  // RSIZE words plus the four directory words must fill the segment exactly.
  if (!is_count(rsize) || !is_count(n) || rsize < 5.0 || std::fmod(rsize - 2.0, 3.0) != 0.0 ||
      rsize * n + 4.0 != static_cast<double>(words))
    file.damaged(name + " directory: RSIZE " + shortest(rsize) + " and N " + shortest(n) + " do not fill its " +
                 std::to_string(words) + " words");
  if (!(std::isfinite(summary.start_et) && std::isfinite(summary.end_et) && summary.start_et <= summary.end_et))
    file.damaged(name + " spans " + shortest(summary.start_et) + ".." + shortest(summary.end_et));

  ChebyshevSegment seg;
  seg.start_et_ = summary.start_et;
  seg.end_et_ = summary.end_et;
  seg.init_ = init;
  seg.interval_ = interval;
  seg.record_size_ = static_cast<int64_t>(rsize);
  seg.coefficients_ = (seg.record_size_ - 2) / 3;
  const int64_t records = static_cast<int64_t>(n);
  // first is clamped to [0, N-1] and last to [first, N-1], so at least one record is always kept,
  // even when the clamping moves a bound.
  const int64_t first = record_index(std::max(from_et, summary.start_et), init, interval, 0, records - 1);
  const int64_t last = record_index(std::min(to_et, summary.end_et), init, interval, first, records - 1);
  seg.first_record_ = first;
  seg.kept_records_ = last - first + 1;
  seg.data_.resize(static_cast<std::size_t>(seg.kept_records_ * seg.record_size_));
  file.read_doubles(summary.first_address + first * seg.record_size_, seg.kept_records_ * seg.record_size_, seg.data_.data());

  for (int64_t r = 0; r < seg.kept_records_; ++r) {
    const double* rec = seg.data_.data() + r * seg.record_size_;
    if (!std::all_of(rec, rec + seg.record_size_, [](double v) { return std::isfinite(v); }))
      file.damaged(name + " record " + std::to_string(first + r + 1) + " has a non-finite coefficient");
    // A positive radius keeps the scaling in `position` finite. Record numbers in messages count
    // from 1.
    if (!(rec[1] > 0.0)) file.damaged(name + " record " + std::to_string(first + r + 1) + " has radius " + shortest(rec[1]));
  }
  return seg;
}

void ChebyshevSegment::position(double et, double out[3]) const {
  const int64_t i = record_index(et, init_, interval_, first_record_, first_record_ + kept_records_ - 1);
  // `record_index` clamps a time outside the kept records to the nearest kept record. For such a
  // time, s lies outside [-1, 1] and the series is extrapolated.
  const double* rec = data_.data() + (i - first_record_) * record_size_;
  const double s = (et - rec[0]) / rec[1];
  for (int axis = 0; axis < 3; ++axis) out[axis] = chebyshev_sum(rec + 2 + axis * coefficients_, coefficients_, s);
}

}  // namespace saal::jpl
