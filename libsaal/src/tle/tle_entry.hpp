// A stored element set, as the TLE store keeps it and SGP4 registration copies it.
#pragma once

#include <array>
#include <string>

#include "common/key_store.hpp"

namespace saal {

struct TleEntry {
  // The number array in the slot layout of TleLinesToArray; only the used slots (0-6, 20-26, 32,
  // 38) are non-zero.
  std::array<double, 64> xa{};
  char classification = 'U';
  std::string designator;  // trailing blanks dropped
};

using TleStore = KeyStore<const TleEntry, StoreId::Tle>;

}  // namespace saal
