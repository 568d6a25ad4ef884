// A stored external ephemeris: time-ordered states as the caller gave them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "common/key_store.hpp"
#include "exteph/table_column.hpp"

namespace saal {

struct ExtEphEntry {
  int32_t satellite_number = 0;
  double epoch_ds50 = 0.0;
  int32_t coordinate_system = 1;  // recorded only: points are kept as given

  // Parallel arrays ordered by time, so the interpolation's binary search runs over plain doubles.
  exteph::TableColumn<double> times;
  exteph::TableColumn<std::array<double, 6>> states;  // position km, velocity km/s
  exteph::TableColumn<int32_t> revolution_numbers;

  // Points whose velocity has a non-zero component; none means a site ephemeris (Lagrange).
  int64_t points_with_velocity = 0;

  // Readers in flight, so a debug build can assert that no point is added while one is reading.
  mutable std::atomic<int32_t> readers{0};
};

using ExtEphStore = KeyStore<ExtEphEntry, StoreId::ExtEph>;

}  // namespace saal
