/*
 * Opens a DAF file, decides its byte order from the file record, follows the chain of summary
 * records into segment summaries, and reads doubles by word address in host order. Every read goes
 * through `read_bytes`, which uses pread and so needs no shared file position. Each record number,
 * count and address taken from the file is checked against the file size before use. `damaged`
 * raises the resulting SpkError.
 */
#include "jpl/daf_file.hpp"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "common/last_error.hpp"
#include "common/regular_file.hpp"

namespace saal::jpl {
namespace {

constexpr int64_t kRecordBytes = 1024;
constexpr int kSummaryDoubles = 5;  // ND = 2 doubles and NI = 6 integers packed into 3 doubles
constexpr int64_t kSummaryBytes = 8 * kSummaryDoubles;
// A summary record starts with three doubles. Of these, the link to the next record (byte 0) and
// the summary count (byte 16) are read.
constexpr int64_t kMaxSummariesPerRecord = (kRecordBytes - 24) / kSummaryBytes;  // 25

std::string errno_text(int code) { return std::system_category().message(code); }

uint32_t load_u32(const unsigned char* p, bool swap) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  // `swap` is the file-versus-host byte-order flag that the constructor decides once.
  return swap ? __builtin_bswap32(v) : v;
}

uint64_t load_u64(const unsigned char* p, bool swap) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return swap ? __builtin_bswap64(v) : v;
}

// Compares strlen(text) bytes, so the caller must make sure that many bytes exist at `bytes`.
bool equals(const unsigned char* bytes, const char* text) { return std::memcmp(bytes, text, std::strlen(text)) == 0; }

}  // namespace

DafFile::DafFile(std::string path) : path_(std::move(path)) {
  OpenedFile opened = open_regular_file(path_);
  if (opened.fd < 0) throw SpkError("cannot open " + quoted(path_) + ": " + opened.reason);
  size_ = opened.size;
  // From here this object owns fd_. The catch below closes it, because a constructor that throws
  // never runs the destructor.
  fd_ = opened.release();

  try {
    // Zero-filled so that tests on a file shorter than one record see zeros beyond its end.
    unsigned char record[kRecordBytes] = {};
    const int64_t head = size_ < kRecordBytes ? size_ : kRecordBytes;
    read_bytes(0, head, record);
    const bool spk_id = head >= 8 && equals(record, "DAF/SPK ");
    const bool old_id = head >= 8 && equals(record, "NAIF/DAF");
    if (!spk_id && !old_id) throw SpkError(quoted(path_) + " is not an SPK file");
    // Checked after the identification word, so a short file of another kind is reported as not
    // SPK rather than as damaged.
    if (head < kRecordBytes) damaged("file record shorter than 1024 bytes");

    constexpr bool host_little = std::endian::native == std::endian::little;
    auto has_spk_layout = [&](bool swap) {
      return load_u32(record + 8, swap) == 2 && load_u32(record + 12, swap) == 6;
    };
    // The byte-order tag occupies bytes 88-95 of the file record.
    const bool little = equals(record + 88, "LTL-IEEE");
    const bool big = equals(record + 88, "BIG-IEEE");
    if (little || big) {
      swap_ = little != host_little;
    } else if (old_id) {
      // Old files carry no byte-order tag: the order that reads ND = 2, NI = 6 is the file's.
      if (has_spk_layout(false))
        swap_ = false;
      else if (has_spk_layout(true))
        swap_ = true;
      else
        throw SpkError(quoted(path_) + " is not an SPK file");
    } else {
      throw SpkError(quoted(path_) + " is not an SPK file");
    }
    // Even a file with a byte-order tag must read ND = 2 and NI = 6 in its stated order.
    if (!has_spk_layout(swap_)) throw SpkError(quoted(path_) + " is not an SPK file");
    // `summaries` validates this record number before using it.
    first_summary_record_ = int_at(record + 76);
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

DafFile::~DafFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DafFile::damaged(const std::string& detail) const {
  throw SpkError(quoted(path_) + ": damaged file (" + detail + ")");
}

int32_t DafFile::int_at(const unsigned char* bytes) const { return static_cast<int32_t>(load_u32(bytes, swap_)); }

double DafFile::double_at(const unsigned char* bytes) const { return std::bit_cast<double>(load_u64(bytes, swap_)); }

// pread may return fewer bytes than asked for or be interrupted. The loop retries on EINTR and
// continues from where it stopped. Reaching end of file before `count` bytes is reported as
// damage.
void DafFile::read_bytes(int64_t offset, int64_t count, unsigned char* out) const {
  while (count > 0) {
    const ssize_t got = ::pread(fd_, out, static_cast<size_t>(count), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SpkError(quoted(path_) + ": read error: " + errno_text(errno));
    }
    if (got == 0) damaged("ends before byte " + std::to_string(offset + count));
    out += got;
    offset += got;
    count -= got;
  }
}

void DafFile::read_record(int64_t record, unsigned char* out) const {
  // Records count from 1, so record 3 starts at byte 2048.
  const int64_t offset = kRecordBytes * (record - 1);
  const int64_t available = size_ - offset;
  std::memset(out, 0, kRecordBytes);
  // A last record cut short by the end of the file is read as far as it goes, and the remaining
  // bytes stay zero.
  read_bytes(offset, available < kRecordBytes ? available : kRecordBytes, out);
}

std::vector<SegmentSummary> DafFile::summaries() const {
  std::vector<SegmentSummary> out;
  // Rounds up, so a 2500-byte file has 3 records.
  const int64_t records = (size_ + kRecordBytes - 1) / kRecordBytes;
  int64_t record = first_summary_record_;
  // A chain longer than the file has records must loop.
  for (int64_t visited = 0; record != 0; ++visited) {
    // Each pass visits one record, so more passes than the file has records means the links
    // revisit a record.
    if (visited >= records) damaged("summary records form a loop");
    if (record < 2 || record > records) damaged("summary record " + std::to_string(record) + " outside the file");
    unsigned char bytes[kRecordBytes];
    read_record(record, bytes);
    const double next = double_at(bytes);
    const double count = double_at(bytes + 16);
    // The count must be a whole number from 0 to 25 before it is cast.
    if (!(count >= 0.0 && count <= static_cast<double>(kMaxSummariesPerRecord) && std::floor(count) == count))
      damaged("summary record " + std::to_string(record) + " claims " + shortest(count) + " summaries");
    const int64_t n = static_cast<int64_t>(count);
    // The claimed summaries must lie inside the file, not in the zero padding that `read_record`
    // adds past its end.
    if (kRecordBytes * (record - 1) + 24 + n * kSummaryBytes > size_)
      damaged("summary record " + std::to_string(record) + " is cut short");
    for (int64_t i = 0; i < n; ++i) {
      const unsigned char* s = bytes + 24 + i * kSummaryBytes;
      SegmentSummary summary;
      summary.start_et = double_at(s);
      summary.end_et = double_at(s + 8);
      summary.target = int_at(s + 16);
      summary.centre = int_at(s + 20);
      summary.frame = int_at(s + 24);
      summary.data_type = int_at(s + 28);
      summary.first_address = int_at(s + 32);
      summary.last_address = int_at(s + 36);
      // An address range must start at word 1 or later, must not be reversed, and must end inside
      // the file.
      if (summary.first_address < 1 || summary.first_address > summary.last_address || summary.last_address > word_count())
        damaged("segment " + std::to_string(summary.centre) + "->" + std::to_string(summary.target) + " addresses " +
                std::to_string(summary.first_address) + ".." + std::to_string(summary.last_address) +
                " outside the file of " + std::to_string(word_count()) + " words");
      out.push_back(summary);
    }
    // A link of 0 ends the chain. Any other value must be a whole record number in the file; the
    // next pass checks that it is at least 2.
    if (!(next >= 0.0 && next <= static_cast<double>(records) && std::floor(next) == next))
      damaged("summary record " + std::to_string(record) + " links to record " + shortest(next));
    record = static_cast<int64_t>(next);
  }
  return out;
}

void DafFile::read_doubles(int64_t first, int64_t count, double* out) const {
  // The test is written as first - 1 > word_count - count, not first + count - 1 > word_count.
  // Because count is checked first, neither side can overflow.
  if (first < 1 || count < 0 || count > word_count() || first - 1 > word_count() - count)
    damaged("words " + std::to_string(first) + ".." + std::to_string(first + count - 1) + " outside the file of " +
            std::to_string(word_count()) + " words");
  // Read in blocks so a large segment needs no second buffer of its size.
  constexpr int64_t kBlockWords = 4096;
  // 32 KiB on the stack per call.
  unsigned char block[8 * kBlockWords];
  for (int64_t done = 0; done < count;) {
    const int64_t n = count - done < kBlockWords ? count - done : kBlockWords;
    read_bytes(8 * (first - 1 + done), 8 * n, block);
    // `double_at` applies the file's byte order to each word.
    for (int64_t i = 0; i < n; ++i) out[done + i] = double_at(block + 8 * i);
    done += n;
  }
}

}  // namespace saal::jpl
