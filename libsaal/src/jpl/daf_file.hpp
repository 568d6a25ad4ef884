// Read-only access to a DAF file (the container of SPK ephemerides): file record, byte order and
// the segment summaries, with every record number and word address checked against the file size.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace saal::jpl {

// A reason the file cannot be used: the text after "<function>: ".
class SpkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SegmentSummary {
  double start_et = 0.0;  // TDB seconds past J2000
  double end_et = 0.0;
  int32_t target = 0;
  int32_t centre = 0;
  int32_t frame = 0;
  int32_t data_type = 0;
  int64_t first_address = 0;  // word addresses (8-byte words from 1), inclusive
  int64_t last_address = 0;
};

class DafFile {
 public:
  // Opens the file and reads its file record; SpkError when it cannot be opened or is no SPK file.
  explicit DafFile(std::string path);
  ~DafFile();
  DafFile(const DafFile&) = delete;
  DafFile& operator=(const DafFile&) = delete;

  // Every summary, in file order. Addresses are checked to lie inside the file.
  std::vector<SegmentSummary> summaries() const;

  // `count` doubles from word address `first` on, in host byte order (the range is checked).
  void read_doubles(int64_t first, int64_t count, double* out) const;

  int64_t word_count() const { return size_ / 8; }
  const std::string& path() const { return path_; }

  // "'<path>': damaged file (<detail>)" as an SpkError.
  [[noreturn]] void damaged(const std::string& detail) const;

 private:
  void read_bytes(int64_t offset, int64_t count, unsigned char* out) const;
  void read_record(int64_t record, unsigned char* out) const;
  int32_t int_at(const unsigned char* bytes) const;
  double double_at(const unsigned char* bytes) const;

  std::string path_;
  int fd_ = -1;
  int64_t size_ = 0;
  bool swap_ = false;  // file byte order differs from the host's
  int64_t first_summary_record_ = 0;
};

}  // namespace saal::jpl
