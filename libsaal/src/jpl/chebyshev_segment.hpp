// The records of one SPK type-2 segment (Chebyshev position polynomials) that a loaded span needs.
#pragma once

#include <cstdint>
#include <vector>

#include "jpl/daf_file.hpp"

namespace saal::jpl {

class ChebyshevSegment {
 public:
  // Reads and checks the segment's directory, then the records that overlap [from_et, to_et]
  // (which must overlap the segment's own span). SpkError when the file is damaged.
  static ChebyshevSegment load(const DafFile& file, const SegmentSummary& summary, double from_et, double to_et);

  double start_et() const { return start_et_; }
  double end_et() const { return end_et_; }

  // Position (km) at ET, from the record that holds it; times just outside the kept records use
  // the nearest one.
  void position(double et, double out[3]) const;

 private:
  double start_et_ = 0.0;
  double end_et_ = 0.0;
  double init_ = 0.0;
  double interval_ = 0.0;
  int64_t record_size_ = 0;
  int64_t coefficients_ = 0;   // per component
  int64_t first_record_ = 0;   // index in the segment of the first kept record
  int64_t kept_records_ = 0;
  std::vector<double> data_;   // kept records: MID, RADIUS, x, y, z coefficients
};

}  // namespace saal::jpl
