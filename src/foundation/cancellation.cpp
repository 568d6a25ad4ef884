/*
 * Keeps, for each thread, the stop token it works for and, on the calling thread, the poll and
 * when that poll is next due. Scope swaps this state in and restores the saved copy when it is
 * destroyed, so nested scopes unwind in order. stop_requested reads the clock only every 16th
 * step, stop_requested_between_items reads it on every call, and poll_now polls whatever the due
 * time. Each turns a true poll into a request on the shared token, then returns the token's flag.
 */
#include "src/foundation/cancellation.hpp"

namespace vb::cancellation {
namespace {

using Clock = std::chrono::steady_clock;

// Steps between two looks at the clock in a fine loop: a few nanoseconds a step for loops whose
// steps take a microsecond, and a poll still well inside the interval for slower steps.
constexpr uint32_t kStepsPerClockRead = 16;

struct State {
  Token* token = nullptr;
  Poll poll = nullptr;
  void* context = nullptr;
  // With a poll set, this counts down to the next clock read and is reset to 16 on reaching zero,
  // so the clock is read on steps 16, 32, 48 and so on.
  uint32_t countdown = kStepsPerClockRead;
  Clock::time_point next_poll{};
};

thread_local State t_state;

bool poll_if_due(State& state) noexcept {
  const Clock::time_point now = Clock::now();
  // When it is too early, the poll is skipped and the token's flag alone decides.
  if (now < state.next_poll) return false;
  state.next_poll = now + kPollInterval;
  return state.poll(state.context);
}

}  // namespace

Scope::Scope(Token* token, Poll poll, void* context) noexcept
    : saved_{t_state.token, t_state.poll, t_state.context, t_state.countdown, t_state.next_poll} {
  // The first poll falls due one interval after the scope opens, not at once.
  t_state = State{token, poll, context, kStepsPerClockRead, Clock::now() + kPollInterval};
}

Scope::~Scope() {
  t_state = State{saved_.token, saved_.poll, saved_.context, saved_.countdown, saved_.next_poll};
}

Token* current_token() noexcept { return t_state.token; }

bool polls_here() noexcept { return t_state.poll != nullptr; }

bool stop_requested() noexcept {
  State& state = t_state;
  // Outside every scope nothing can stop the thread, so neither the poll nor the clock is touched.
  if (state.token == nullptr) return false;
  if (state.poll != nullptr && --state.countdown == 0) {
    state.countdown = kStepsPerClockRead;
    if (poll_if_due(state)) state.token->request_stop();
  }
  return state.token->stop_requested();
}

bool stop_requested_between_items() noexcept {
  State& state = t_state;
  if (state.token == nullptr) return false;
  if (state.poll != nullptr && poll_if_due(state)) state.token->request_stop();
  return state.token->stop_requested();
}

void stop_point() {
  if (stop_requested()) throw Stopped{};
}

bool poll_now() noexcept {
  State& state = t_state;
  if (state.token == nullptr) return false;
  if (state.poll != nullptr) {
    state.next_poll = Clock::now() + kPollInterval;
    if (state.poll(state.context)) state.token->request_stop();
  }
  return state.token->stop_requested();
}

}  // namespace vb::cancellation
