"""Bodies that run without the interpreter lock: threads meet inside them, borrows taken before
the lock went out still hold, and an abort inside one reaches Python as usual."""
import threading

import pytest


@pytest.fixture
def meetings(testext):
    testext.reset_meetings()
    yield testext
    testext.let_go()
    testext.reset_meetings()


def run_threads(targets):
    results = [None] * len(targets)

    def run(i, target):
        results[i] = target()

    threads = [threading.Thread(target=run, args=(i, t)) for i, t in enumerate(targets)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def test_two_threads_are_inside_at_once(meetings):
    # Each call waits until both are inside; with the lock held the first would wait alone.
    assert run_threads([lambda: meetings.meet_without_gil(2)] * 2) == [True, True]


def wait_inside(testext, count):
    while testext.inside_without_gil() < count:
        pass


@pytest.mark.parametrize("hold, other, message", [
    ("hold_exclusive_without_gil", lambda c: c.get(), "Already mutably borrowed"),
    ("hold_shared_without_gil", lambda c: c.bump(), "Already borrowed"),
])
def test_the_borrow_holds_while_the_lock_is_out(meetings, hold, other, message):
    counter = meetings.Counter(1)
    result = []
    holder = threading.Thread(target=lambda: result.append(getattr(counter, hold)()))
    holder.start()
    wait_inside(meetings, 1)
    with pytest.raises(RuntimeError, match=message):
        other(counter)
    meetings.let_go()
    holder.join()
    assert result == [True]
    counter.bump()
    assert counter.get() == (3 if hold.startswith("hold_exclusive") else 2)


def test_a_shared_holder_lets_readers_in(meetings):
    counter = meetings.Counter(5)
    holder = threading.Thread(target=counter.hold_shared_without_gil)
    holder.start()
    wait_inside(meetings, 1)
    assert counter.get() == 5
    meetings.let_go()
    holder.join()


def test_an_abort_without_the_lock_reaches_python(testext, capfd):
    with pytest.raises(BaseException, match="gone wrong outside the lock") as info:
        testext.abort_without_gil("gone wrong outside the lock")
    assert not isinstance(info.value, Exception)
    assert testext.add_floats(1, 2) == 3.0
