#include "src/catalogs/tle_file.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "src/elements/tle_lines.hpp"
#include "src/foundation/cancellation.hpp"
#include "src/saal/get_set_string/file_argument.hpp"
#include "src/saal/get_set_string/saal_text.hpp"
#include "src/saal/get_set_string/text_argument.hpp"

namespace vorantis {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// 256 MiB holds about 1.9 million two-line sets, some forty times every object ever catalogued;
// the file, its lines and the registered sets are all in memory at once while it is read.
constexpr std::size_t kMaxTleFileBytes = std::size_t{256} << 20;

// Only "\n" ends a line (a lone "\r" or a form feed stays inside it), one "\r" right before it goes
// with it, and a last line without an end still counts; a file that ends in "\n" has no empty last line.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    vb::cancellation::stop_point();
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(utf8_with_replacements(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool has_lone_carriage_return(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n') return true;
  return false;
}

// The first character whole, however many bytes it takes (the line is valid UTF-8 by now).
std::string first_character(const std::string& line) {
  std::size_t length = line.empty() ? 0 : 1;
  while (length < line.size() && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) ++length;
  return line.substr(0, length);
}

std::string at_line(const std::string& path, std::size_t line_number) {
  return path + ", line " + std::to_string(line_number) + ": ";
}

// A NUL ends a text early wherever libsaal reads it, so it is refused where it stands in the file.
std::optional<vb::Error> find_nul_byte(const std::string& path, const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (const std::size_t column = lines[i].find('\0'); column != std::string::npos)
      return vb::value_error("Invalid TLE format: " + at_line(path, i + 1) + "a NUL byte at column " +
                             std::to_string(column + 1));
  return std::nullopt;
}

// Every set's element lines start with '1' and '2' in their places (the name line, if any, is
// free). Where one does not, the error names a blank line at or before it in the same set, since a
// blank line between sets shifts every later set and is the place the layout broke.
std::optional<vb::Error> find_layout_break(const std::string& path, const std::vector<std::string>& lines,
                                           std::size_t set_size) {
  const std::size_t name_lines = set_size - 2;
  for (std::size_t first = 0; first < lines.size(); first += set_size) {
    for (std::size_t k = first + name_lines; k < first + set_size && k < lines.size(); ++k) {
      const char wanted = k - first == name_lines ? '1' : '2';
      if (lines[k].starts_with(wanted)) continue;
      const std::string place = std::string("line ") + wanted + " of a set (starting with '" + wanted + "')";
      std::size_t blank = first;
      while (blank < k && !lines[blank].empty()) ++blank;
      if (lines[blank].empty() && blank == k)
        return vb::value_error("Invalid TLE format: " + at_line(path, k + 1) + "a blank line where " + place +
                               " should be");
      if (lines[blank].empty())
        return vb::value_error("Invalid TLE format: " + at_line(path, blank + 1) +
                               "a blank line breaks the layout: line " + std::to_string(k + 1) + " starts with '" +
                               first_character(lines[k]) + "' where " + place + " should be");
      return vb::value_error("Invalid TLE format: " + at_line(path, k + 1) + "starts with '" +
                             first_character(lines[k]) + "' where " + place + " should be");
    }
  }
  return std::nullopt;
}

}  // namespace

vb::Result<TLECatalog> tle_catalog_from_tle_file(const std::string& file_path) {
  if (auto refused = refuse_nul_byte(file_path, "file_path"); !refused.ok()) return std::move(refused).error();
  vb::Result<std::string> bytes = read_regular_file(file_path, kMaxTleFileBytes, "a TLE file");
  if (!bytes.ok()) return std::move(bytes).error();
  std::string_view text = bytes.value();
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  const std::vector<std::string> lines = split_lines(text);
  if (std::optional<vb::Error> nul = find_nul_byte(file_path, lines)) return std::move(*nul);

  // A file from an old Mac ends its lines with a lone "\r": read as one line, it would be named
  // by its line count alone, which says nothing of what to change.
  if (lines.size() < 2 && has_lone_carriage_return(text))
    return vb::value_error("Invalid TLE format: " + file_path +
                           " uses CR-only line ends, which are not read; use LF or CRLF");
  if (lines.size() < 2)
    return vb::value_error("Invalid TLE format: " + file_path + " has " + std::to_string(lines.size()) +
                           " line(s); a TLE file needs at least two");
  const std::string& second = lines[1];
  std::size_t set_size = 0;
  if (second.starts_with('1')) set_size = 3;
  else if (second.starts_with('2')) set_size = 2;
  else
    return vb::value_error("Invalid TLE format: " + at_line(file_path, 2) +
                           "a TLE file's second line starts with '1' (sets with a name line) or '2' (sets of "
                           "two lines), not '" + first_character(second) + "'");
  if (std::optional<vb::Error> broken = find_layout_break(file_path, lines, set_size)) return std::move(*broken);
  if (const std::size_t left = lines.size() % set_size; left != 0)
    return vb::value_error("Invalid TLE format: " + at_line(file_path, lines.size() - left + 1) +
                           "the last set has " + std::to_string(left) + " of its " + std::to_string(set_size) +
                           " lines");

  TLECatalog catalog;
  for (std::size_t first = 0; first < lines.size(); first += set_size) {
    vb::cancellation::stop_point();  // the sets read so far hand their keys back on the way out
    vb::Result<TLE> tle = set_size == 3 ? tle_from_lines(lines[first], lines[first + 1], lines[first + 2])
                                        : tle_from_lines(lines[first], lines[first + 1], std::nullopt);
    if (!tle.ok()) {
      vb::Error error = std::move(tle).error();
      // The parser names the set's line and column; the file's line numbers place the set.
      error.message = file_path + ", lines " + std::to_string(first + 1) + "-" + std::to_string(first + set_size) +
                      ": " + error.message;
      return error;  // the catalog releases the sets read so far on the way out
    }
    tle_catalog_add(catalog, std::move(tle).value());
  }
  catalog.name = file_path;
  return catalog;
}

}  // namespace vorantis
