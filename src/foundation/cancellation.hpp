// How a long call learns that its caller wants it to stop (Ctrl-C). Python-free: the thread that
// made the call opens a scope with a poll that the binding supplies (a look at the interpreter's
// signals); the core and the pool's workers only ask "stop requested?" at their stop points.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vb::cancellation {

// Thrown at a stop point once the call has been asked to stop. It unwinds the call like an abort
// does, so every temporary record hands its keys back on the way out; it is deliberately not a
// std::exception, so nothing on the way catches it by accident.
struct Stopped {};

// One call's stop request, shared by the thread that made the call and every worker doing part
// of it.
class Token {
 public:
  void request_stop() noexcept { stopped_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const noexcept { return stopped_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stopped_{false};
};

// Asked now and then on the thread that opened a scope with it; true stops the call.
using Poll = bool (*)(void* context);

// How often the calling thread polls at most: well inside the second a stop may take, and rare
// enough that a poll which has to wait for the interpreter lock costs little.
inline constexpr std::chrono::milliseconds kPollInterval{50};

// Marks this thread as working for `token` while the scope lasts: a worker running part of a
// call (no poll), or the calling thread itself with its poll. Scopes nest; the inner one wins.
class Scope {
 public:
  explicit Scope(Token* token, Poll poll = nullptr, void* context = nullptr) noexcept;
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  struct Saved {
    Token* token;
    Poll poll;
    void* context;
    uint32_t countdown;
    std::chrono::steady_clock::time_point next_poll;
  } saved_;
};

// The token of the call this thread works for, or null outside every call that can be stopped.
Token* current_token() noexcept;

// Whether this thread may poll (it made the call and was given a poll).
bool polls_here() noexcept;

// Whether the call this thread works for has been asked to stop. On the calling thread this polls
// when the interval has passed, reading the clock only every few steps: cheap enough for every
// step of a sampling loop.
bool stop_requested() noexcept;
// The same between items that each take long (members, blocks): the clock is read every time.
bool stop_requested_between_items() noexcept;

// The stop point of a long loop: throws Stopped once the call has been asked to stop.
void stop_point();

// For the calling thread while it waits on others: polls at once, whatever the interval.
bool poll_now() noexcept;

}  // namespace vb::cancellation
