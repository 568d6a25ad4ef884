// The pairs among many objects that may be near each other at one instant, without looking at
// every pair: space is cut into cubic cells, each object goes into the cell of its position, and
// only objects in the same or in neighbouring cells are paired. Two objects at most one cell size
// apart have cell indices that differ by at most one along each axis, so every such pair is among
// those given; pairs further apart may be given too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "src/ephemeris/ext_eph_calls.hpp"

namespace vorantis {

class ProximityGrid {
 public:
  // Files every object by its position in cells of `cell` km (finite, above 0). Objects whose
  // position is not finite are left out. An object too far out for the cell indices (beyond
  // about a million cells from the centre) is given with every other object instead.
  void build(std::span<const EphemerisPoint> points, double cell);

  // Every pair (i, j), i < j, of objects filed in the same or in neighbouring cells, each once,
  // appended to `out`. The order depends only on the points given.
  void near_pairs(std::vector<std::pair<uint32_t, uint32_t>>& out) const;

 private:
  struct Slot {
    uint64_t key = kEmpty;
    uint32_t first = 0;  // into members_
    uint32_t count = 0;
  };
  static constexpr uint64_t kEmpty = ~uint64_t{0};

  std::size_t find(uint64_t key) const;  // the slot holding key, or the empty slot where it belongs
  std::size_t home(uint64_t key) const { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  // Most neighbouring cells are empty: one bit per hash value, in a table small enough for the
  // core's first cache, answers most look-ups without touching the slots.
  uint64_t occupancy_bit(uint64_t key) const { return (key * 0xD6E8FEB86659FD93ull) >> occupancy_shift_; }
  bool maybe_filed(uint64_t key) const {
    const uint64_t bit = occupancy_bit(key);
    return (occupancy_[bit >> 6] >> (bit & 63)) & 1;
  }

  std::vector<Slot> slots_;
  uint64_t mask_ = 0;
  int shift_ = 64;
  std::vector<uint64_t> occupancy_;
  int occupancy_shift_ = 64;
  std::vector<uint32_t> occupied_;  // slot indices in the order their cells were first met
  std::vector<uint32_t> members_;   // object indices, cell by cell, ascending within a cell
  std::vector<uint32_t> loose_;     // objects out of the cells' reach
  // Working arrays kept between builds so a grid rebuilt at every instant does not reallocate.
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> slot_of_;
};

}  // namespace vorantis
