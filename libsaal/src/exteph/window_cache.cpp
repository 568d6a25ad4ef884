/*
 * Keeps each thread's last four window polynomials so that repeated requests for the same window
 * skip the fit. A lookup compares key, point count, start, size and velocity use against every
 * slot. A miss refills the slot that `next` points to and advances it round-robin, so the slot
 * filled longest ago is replaced whether or not it was hit since.
 */
#include "exteph/window_cache.hpp"

#include <array>

namespace saal::exteph {
namespace {

// Enough for the two ephemerides of a pair, with room for a third reader on the same thread.
constexpr std::size_t kSlots = 4;

struct Slot {
  bool valid = false;
  int64_t key = 0;
  std::size_t points = 0;
  std::size_t first = 0;
  std::size_t m = 0;
  bool use_velocity = false;
  WindowPolynomial polynomial;
};

struct ThreadCache {
  std::array<Slot, kSlots> slots;
  std::size_t next = 0;
};

thread_local ThreadCache t_cache;

}  // namespace

const WindowPolynomial& cached_window(int64_t key, const ExtEphEntry& e, std::size_t first, std::size_t m,
                                      bool use_velocity) noexcept {
  ThreadCache& cache = t_cache;
  const std::size_t points = e.times.size();
  for (Slot& slot : cache.slots)
    if (slot.valid && slot.key == key && slot.points == points && slot.first == first && slot.m == m &&
        slot.use_velocity == use_velocity)
      return slot.polynomial;
  Slot& slot = cache.slots[cache.next];
  cache.next = (cache.next + 1) % kSlots;
  // Cleared first so that the slot cannot match a lookup while its fields and its polynomial
  // describe different windows.
  slot.valid = false;
  window_polynomial(e.times.data(), e.states.data(), first, m, use_velocity, slot.polynomial);
  slot.key = key;
  slot.points = points;
  slot.first = first;
  slot.m = m;
  slot.use_velocity = use_velocity;
  slot.valid = true;
  return slot.polynomial;
}

}  // namespace saal::exteph
