// An SGP4 registration: the TLE entry it was made from and the initialised model. Store entries
// never change after creation, so the registration shares the TLE store's (removing the TLE
// leaves it usable) and any number of threads may propagate one at once.
#pragma once

#include <cstdint>
#include <memory>

#include "common/key_store.hpp"
#include "sgp4/sgp4_record.hpp"
#include "tle/tle_entry.hpp"
#include "tle/tle_slots.hpp"

namespace saal {

// The slots of the TLE number array that SGP4 reads or carries.
namespace sgp4_slot = tle_slot;

struct Sgp4Entry {
  std::shared_ptr<const TleEntry> tle;
  int element_set_type = 0;
  sgp4::Record record;
};

using Sgp4Store = KeyStore<const Sgp4Entry, StoreId::Sgp4>;

// SGP4's epoch elements of a TLE number array of type 0, 2 or 4.
sgp4::EpochElements epoch_elements(const TleEntry& tle);

}  // namespace saal
