// The three moments of a fork at which libsaal handles its process-wide locks (common/fork_guard.cpp
// registers them with pthread_atfork). A thread that holds a lock when another thread forks does not
// exist in the child, so the child would find that lock held for good. Before the fork every lock is
// therefore taken; after it the parent lets each go, and the child makes each afresh: the child's only
// thread is the one that forked, under a thread id of its own, and a reader-writer lock is released
// as its writer only by the thread id that took it.
#pragma once

#include <new>

namespace saal {

enum class ForkStep { Prepare, Parent, Child };

template <class Lock>
void fork_step_on(Lock& lock, ForkStep step) {
  switch (step) {
    case ForkStep::Prepare: lock.lock(); break;
    case ForkStep::Parent: lock.unlock(); break;
    case ForkStep::Child: new (&lock) Lock; break;  // nobody else is left to hold it
  }
}

}  // namespace saal
