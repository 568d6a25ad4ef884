// Makes a fork safe at any moment: a child forked while other threads work inside libsaal finds
// every store, table and the armed-failure set usable. pthread_atfork takes every process-wide lock
// before the fork and hands each back after it (common/fork_step.hpp).
//
// The order is fixed and every path keeps to it: no libsaal function holds two of these locks at
// once except a store's add lock with that store's shard locks (add lock first, inside the store's
// own step), and no holder waits for anything while holding one. Taking them before a fork thus only
// waits for holders that are about to let go.
#include <pthread.h>

#include <array>

#include "common/failure_injection.hpp"
#include "exteph/ext_eph_entry.hpp"
#include "jpl/jpl_ephemeris.hpp"
#include "obs/obs_entry.hpp"
#include "sgp4/sgp4_entry.hpp"
#include "time/time_constants_table.hpp"
#include "tle/tle_entry.hpp"

namespace saal {
namespace {

using Step = void (*)(ForkStep);

// Taken in this order before a fork, handed back in the reverse order in the parent.
constexpr std::array<Step, 7> kInOrder = {
    &failure_injection_fork_step,
    [](ForkStep step) { TleStore::instance().fork_step(step); },
    [](ForkStep step) { Sgp4Store::instance().fork_step(step); },
    [](ForkStep step) { ExtEphStore::instance().fork_step(step); },
    [](ForkStep step) { obs::ObsStore::instance().fork_step(step); },
    [](ForkStep step) { Published<timescales::TimeConstantsTable>::instance().fork_step(step); },
    [](ForkStep step) { Published<jpl::JplEphemeris>::instance().fork_step(step); },
};

void before_fork() {
  for (Step step : kInOrder) step(ForkStep::Prepare);
}
void after_fork_in_parent() {
  for (auto step = kInOrder.rbegin(); step != kInOrder.rend(); ++step) (*step)(ForkStep::Parent);
}
void after_fork_in_child() {
  for (Step step : kInOrder) step(ForkStep::Child);
}

// Registered while the library loads, before any caller thread can fork.
[[maybe_unused]] const bool g_fork_handlers_registered =
    pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child) == 0;

}  // namespace
}  // namespace saal
