#include "src/ephemeris/close_approach_grid.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace vorantis {
namespace {

constexpr int kBitsPerAxis = kGridBitsPerAxis;

constexpr int64_t offset_of(int dx, int dy, int dz) {
  return (int64_t{dx} << (2 * kBitsPerAxis)) + (int64_t{dy} << kBitsPerAxis) + int64_t{dz};
}

// The 13 neighbours that come after a cell in the order of (x, y, z): each pair of neighbouring
// cells is met once, from the earlier of the two.
constexpr std::array<int64_t, 13> kForward = {
    offset_of(0, 0, 1),  offset_of(0, 1, -1), offset_of(0, 1, 0),  offset_of(0, 1, 1),  offset_of(1, -1, -1),
    offset_of(1, -1, 0), offset_of(1, -1, 1), offset_of(1, 0, -1), offset_of(1, 0, 0),  offset_of(1, 0, 1),
    offset_of(1, 1, -1), offset_of(1, 1, 0),  offset_of(1, 1, 1)};

}  // namespace

std::size_t ProximityGrid::find(uint64_t key) const {
  std::size_t at = home(key);
  while (slots_[at].key != key && slots_[at].key != kEmpty) at = (at + 1) & mask_;
  return at;
}

void ProximityGrid::build(std::span<const EphemerisPoint> points, double cell) {
  // At most half full, so a probe ends after a few slots.
  const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * points.size()));
  if (slots_.size() == capacity) {
    // Only the slots the last build filled need clearing.
    for (uint32_t at : occupied_) slots_[at] = Slot{};
  } else {
    slots_.assign(capacity, Slot{});
  }
  mask_ = capacity - 1;
  shift_ = 64 - std::countr_zero(capacity);
  // Four bits per slot: an eighth of them set at most.
  occupancy_.assign(capacity / 16, 0);
  occupancy_shift_ = 64 - std::countr_zero(capacity * 4);
  occupied_.clear();
  loose_.clear();
  keys_.resize(points.size());
  slot_of_.resize(points.size());

  const double per_km = 1.0 / cell;
  per_km_ = per_km;
  for (std::size_t i = 0; i < points.size(); ++i) {
    keys_[i] = kEmpty;
    const auto& p = points[i].position;
    if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) continue;
    std::array<double, 3> index;
    for (int k = 0; k < 3; ++k) index[k] = std::floor(p[k] * per_km);
    if (!(std::abs(index[0]) < kIndexReach && std::abs(index[1]) < kIndexReach && std::abs(index[2]) < kIndexReach)) {
      loose_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    const uint64_t key = key_of(static_cast<int64_t>(index[0]), static_cast<int64_t>(index[1]), static_cast<int64_t>(index[2]));
    keys_[i] = key;
    const std::size_t at = find(key);
    if (slots_[at].key == kEmpty) {
      slots_[at].key = key;
      occupied_.push_back(static_cast<uint32_t>(at));
      const uint64_t bit = occupancy_bit(key);
      occupancy_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    ++slots_[at].count;
    slot_of_[i] = static_cast<uint32_t>(at);
  }
  uint32_t next = 0;
  for (uint32_t at : occupied_) {
    slots_[at].first = next;
    next += slots_[at].count;
    slots_[at].count = 0;  // refilled below
  }
  members_.resize(next);
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (keys_[i] == kEmpty) continue;
    Slot& slot = slots_[slot_of_[i]];
    members_[slot.first + slot.count++] = static_cast<uint32_t>(i);
  }
}

void ProximityGrid::near_pairs(std::vector<std::pair<uint32_t, uint32_t>>& out) const {
  for (uint32_t at : occupied_) {
    const Slot& here = slots_[at];
    const uint32_t* own = members_.data() + here.first;
    for (uint32_t a = 0; a < here.count; ++a)
      for (uint32_t b = a + 1; b < here.count; ++b) out.emplace_back(own[a], own[b]);
    for (int64_t offset : kForward) {
      const uint64_t neighbour = here.key + static_cast<uint64_t>(offset);
      if (!maybe_filed(neighbour)) continue;
      const Slot& there = slots_[find(neighbour)];
      if (there.key == kEmpty) continue;
      const uint32_t* theirs = members_.data() + there.first;
      for (uint32_t a = 0; a < here.count; ++a)
        for (uint32_t b = 0; b < there.count; ++b)
          out.emplace_back(std::min(own[a], theirs[b]), std::max(own[a], theirs[b]));
    }
  }
  // An object out of the cells' reach is given with every other one that has a position.
  for (std::size_t n = 0; n < loose_.size(); ++n) {
    const uint32_t l = loose_[n];
    for (uint32_t i : members_) out.emplace_back(std::min(l, i), std::max(l, i));
    for (std::size_t m = n + 1; m < loose_.size(); ++m) out.emplace_back(l, loose_[m]);
  }
}

}  // namespace vorantis
