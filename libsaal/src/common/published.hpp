// A value that one writer replaces whole while many threads read it, with the replaced value
// freed once no reader can still see it. Readers take no lock and never allocate after their
// thread's first read: each announces the pointer it reads in a slot of its own (a hazard
// pointer), and the writer frees a replaced value only when no slot names it. Values still read
// at a replacement are freed at a later one, so only the few in use at once stay allocated.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "common/fork_step.hpp"

namespace saal {

template <class T>
class Published {
  struct Slot;

 public:
  // What one thread reads: the value current when the view was made (or null before the first
  // publish), kept alive until the view ends. Views made inside a view on the same thread see
  // the outer view's value, so one computation never mixes two values.
  class View {
   public:
    explicit View(Published& owner) : slot_(owner.thread_slot()) {
      if (slot_->depth++ > 0) {
        value_ = slot_->hazard.load(std::memory_order_relaxed);
        return;
      }
      const T* seen = owner.current_.load(std::memory_order_acquire);
      for (;;) {
        slot_->hazard.store(seen, std::memory_order_seq_cst);
        const T* again = owner.current_.load(std::memory_order_seq_cst);
        if (again == seen) break;
        seen = again;
      }
      value_ = seen;
    }
    ~View() {
      if (--slot_->depth == 0) slot_->hazard.store(nullptr, std::memory_order_release);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const T* get() const noexcept { return value_; }
    const T* operator->() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }

   private:
    Slot* slot_;
    const T* value_ = nullptr;
  };

  // Never destroyed: threads still running at exit may read it.
  static Published& instance() {
    static Published* const published = new Published;
    return *published;
  }

  View view() { return View(*this); }

  // Whether anything has been published; the value itself is not touched.
  bool has_value() const noexcept { return current_.load(std::memory_order_acquire) != nullptr; }

  // Makes `value` current and frees every replaced value that no reader holds.
  void publish(std::unique_ptr<const T> value) {
    std::lock_guard lock(slots_mutex_);
    const T* previous = current_.exchange(value.release(), std::memory_order_seq_cst);
    if (previous != nullptr) retired_.push_back(previous);
    std::unordered_set<const T*> held;
    for (Slot& slot : slots_)
      if (const T* p = slot.hazard.load(std::memory_order_seq_cst)) held.insert(p);
    std::vector<const T*> kept;
    for (const T* p : retired_) {
      if (held.count(p) != 0) kept.push_back(p);
      else delete p;
    }
    retired_ = std::move(kept);
  }

  // The slots' lock at a fork (common/fork_guard.cpp). In the child the slots of the parent's other
  // threads stay taken: a value one of them was reading is only kept, never freed.
  void fork_step(ForkStep step) { fork_step_on(slots_mutex_, step); }

  // Replaced values not yet freed (they were being read at the last publish).
  std::size_t retired_count() {
    std::lock_guard lock(slots_mutex_);
    return retired_.size();
  }

 private:
  struct alignas(64) Slot {
    std::atomic<const T*> hazard{nullptr};
    int depth = 0;  // touched by the owning thread only
    bool in_use = false;
  };

  // A thread's slot is taken on its first read and handed back when the thread ends.
  struct ThreadSlot {
    Published* owner = nullptr;
    Slot* slot = nullptr;
    ~ThreadSlot() {
      if (slot == nullptr) return;
      std::lock_guard lock(owner->slots_mutex_);
      slot->hazard.store(nullptr, std::memory_order_release);
      slot->in_use = false;
    }
  };

  Published() = default;

  Slot* thread_slot() {
    thread_local ThreadSlot mine;
    if (mine.slot != nullptr) return mine.slot;
    std::lock_guard lock(slots_mutex_);
    for (Slot& slot : slots_)
      if (!slot.in_use) {
        mine.slot = &slot;
        break;
      }
    if (mine.slot == nullptr) mine.slot = &slots_.emplace_back();
    mine.slot->in_use = true;
    mine.owner = this;
    return mine.slot;
  }

  std::atomic<const T*> current_{nullptr};
  std::mutex slots_mutex_;
  std::deque<Slot> slots_;  // a deque: slots never move
  std::vector<const T*> retired_;
};

}  // namespace saal
