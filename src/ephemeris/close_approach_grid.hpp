// The pairs among many objects that may be near each other at one instant, without looking at
// every pair: space is cut into cubic cells, each object goes into the cell of its position, and
// only objects in the same or in neighbouring cells are paired. Two objects at most one cell size
// apart have cell indices that differ by at most one along each axis, so every such pair is among
// those given; pairs further apart may be given too.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "src/ephemeris/ext_eph_calls.hpp"

namespace vorantis {

// Cell indices are packed this many bits per axis into one key.
inline constexpr int kGridBitsPerAxis = 21;

class ProximityGrid {
 public:
  // Files every object by its position in cells of `cell` km (finite, above 0). Objects whose
  // position is not finite are left out. An object too far out for the cell indices (beyond
  // about a million cells from the centre) is given with every other object instead.
  void build(std::span<const EphemerisPoint> points, double cell);

  // Every pair (i, j), i < j, of objects filed in the same or in neighbouring cells, each once,
  // appended to `out`. The order depends only on the points given.
  void near_pairs(std::vector<std::pair<uint32_t, uint32_t>>& out) const;

  // Calls visit(i) for every object filed in a cell that meets the cube of half-side `radius` km
  // around p, and for every object out of the cells' reach: each object within `radius` of p is
  // among them. A cube of more cells than are filed is answered from the filed cells instead, so a
  // wide look costs no more than the objects themselves.
  template <class Visit>
  void for_each_near(const std::array<double, 3>& p, double radius, Visit&& visit) const {
    for (uint32_t l : loose_) visit(l);
    std::array<int64_t, 3> lo, hi;
    double cells = 1.0;
    for (int k = 0; k < 3; ++k) {
      const double a = std::floor((p[k] - radius) * per_km_), b = std::floor((p[k] + radius) * per_km_);
      if (!(a <= b)) return;  // a NaN position or radius: nothing is near it
      lo[k] = static_cast<int64_t>(std::max(a, -kIndexReach));
      hi[k] = static_cast<int64_t>(std::min(b, kIndexReach));
      if (lo[k] > hi[k]) return;
      cells *= static_cast<double>(hi[k] - lo[k] + 1);
    }
    if (cells > static_cast<double>(occupied_.size())) {
      for (uint32_t at : occupied_) {
        const Slot& slot = slots_[at];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
          const int64_t index = axis_index(slot.key, k);
          inside = inside && index >= lo[k] && index <= hi[k];
        }
        if (inside)
          for (uint32_t m = 0; m < slot.count; ++m) visit(members_[slot.first + m]);
      }
      return;
    }
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
      for (int64_t y = lo[1]; y <= hi[1]; ++y)
        for (int64_t z = lo[2]; z <= hi[2]; ++z) {
          const uint64_t key = key_of(x, y, z);
          if (!maybe_filed(key)) continue;
          const Slot& slot = slots_[find(key)];
          if (slot.key == kEmpty) continue;
          for (uint32_t m = 0; m < slot.count; ++m) visit(members_[slot.first + m]);
        }
  }

 private:
  // Indices stay two cells inside the packed range so that a neighbour's index never carries into
  // the next axis.
  static constexpr int kBitsPerAxis = kGridBitsPerAxis;
  static constexpr double kIndexOffset = double(1 << (kBitsPerAxis - 1));
  static constexpr double kIndexReach = kIndexOffset - 2.0;
  static uint64_t key_of(int64_t x, int64_t y, int64_t z) {
    const auto biased = [](int64_t i) { return static_cast<uint64_t>(i + static_cast<int64_t>(kIndexOffset)); };
    return (biased(x) << (2 * kBitsPerAxis)) | (biased(y) << kBitsPerAxis) | biased(z);
  }
  static int64_t axis_index(uint64_t key, int axis) {
    const uint64_t field = (key >> ((2 - axis) * kBitsPerAxis)) & ((uint64_t{1} << kBitsPerAxis) - 1);
    return static_cast<int64_t>(field) - static_cast<int64_t>(kIndexOffset);
  }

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
  double per_km_ = 0.0;
  // Working arrays kept between builds so a grid rebuilt at every instant does not reallocate.
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> slot_of_;
};

}  // namespace vorantis
