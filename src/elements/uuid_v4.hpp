// Random identifiers: version-4 UUIDs from the operating system's random source.
#pragma once

#include <string>

namespace vorantis {

// A new version-4 UUID, hyphenated lower-case hex (36 characters, "xxxxxxxx-xxxx-4xxx-yxxx-..."
// with y in 8..b). Ends in an internal abort when no random bytes can be had: an id that is not
// random could collide with another set's.
std::string new_uuid_v4();

}  // namespace vorantis
