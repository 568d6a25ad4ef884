"""Identifiers made for new sets and satellites: version-4 UUIDs that never repeat, within a
process, across threads, and between a process and its forked child (which must not reuse the
random bytes its parent had fetched but not yet used)."""
import os
import threading

from vorantis._vorantis.bodies import Satellite


def ids(count):
    return [Satellite().id for _ in range(count)]


def test_ids_are_version_4_and_distinct_across_threads():
    made = []
    workers = [threading.Thread(target=lambda: made.extend(ids(500))) for _ in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    made += ids(500)
    assert len(set(made)) == len(made) == 2500
    assert all(len(i) == 36 and i[14] == "4" and i[19] in "89ab" and i == i.lower() for i in made)


def test_a_forked_child_makes_ids_its_parent_does_not():
    ids(3)  # the parent has random bytes in hand
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.write(write, "\n".join(ids(20)).encode())
        finally:
            os._exit(0)
    os.close(write)
    with os.fdopen(read) as pipe:
        child = pipe.read().split("\n")
    os.waitpid(pid, 0)
    parent = ids(20)
    assert len(child) == 20 and not set(child) & set(parent)
