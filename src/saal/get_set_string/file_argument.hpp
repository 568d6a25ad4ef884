// Files named by Python callers. Only regular files are read: opening a FIFO blocks until a writer
// comes, a character device such as /dev/zero never ends, and a directory has nothing to read, so
// each of them is refused up front with a reason that names what the path is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "src/foundation/outcome.hpp"

namespace vorantis {

// OSError "Unable to open file '<path>': <reason>" when the path names something other than a
// regular file (a directory, a FIFO, a device, a socket). A path that cannot be looked at passes,
// so that the reader behind it reports the missing file in its own words.
vb::Result<void> refuse_special_file(const std::string& path);

// The whole regular file. It is opened without blocking and checked before a byte is read; a file
// of more than `max_bytes` (by its size, or by what it yields while growing) is a ValueError naming
// the path, the size and the cap, `what` naming the kind of file ("a TLE file").
// Errors: OSError "Unable to open file '<path>': <reason>" or "Unable to read file ...".
vb::Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string_view what);

}  // namespace vorantis
