// TLE files: two-line sets, or three-line sets whose first line is the name.
#pragma once

#include <string>

#include "src/foundation/outcome.hpp"
#include "src/catalogs/tle_catalog.hpp"

namespace vorantis {

// Reads the file at `file_path` into a catalog named after the path. The layout comes from the
// second line: "1" there means three-line sets, "2" two-line sets. Lines end at "\n" (one "\r"
// before it is dropped); a leading UTF-8 byte-order mark is dropped; bytes that are not UTF-8 become
// U+FFFD, so the line holding them is refused rather than read short. No line is skipped or
// trimmed: a blank line is a line of a set.
// Errors: the path names no regular file (a FIFO, a device, a directory), or the file cannot be
// opened or read (OSError); a file above 256 MiB, refused before it is read (ValueError); a NUL
// byte, fewer than two lines, a second line that names no layout, an element line out of its place
// (a blank line between sets names that line), a last set with too few lines, or a set libsaal
// refuses (ValueError naming the path and the line). No set read before an error stays registered.
// Touches no Python object, so it runs with the interpreter lock released.
vb::Result<TLECatalog> tle_catalog_from_tle_file(const std::string& file_path);

}  // namespace vorantis
