import errno
import os

import pytest

from conftest import run_python


def pool_size_after(code, env=None):
    result = run_python("import vorantis._vorantis as v\n" + code + "\nprint(v.get_thread_count())", env=env)
    return int(result.stdout.split()[-1])


def test_set_then_get_gives_the_requested_size():
    assert pool_size_after("assert v.set_thread_count(3) is None") == 3
    assert pool_size_after("v.set_thread_count(count=2)") == 2


def test_zero_asks_for_the_default_size():
    assert pool_size_after("v.set_thread_count(0)") == len(os.sched_getaffinity(0))


def test_a_set_after_the_pool_exists_aborts_and_keeps_the_size():
    result = run_python("""
        import vorantis._vorantis as v
        first = v.get_thread_count()
        try:
            v.set_thread_count(2)
        except Exception:
            raise SystemExit("caught as Exception")
        except BaseException as e:
            print("aborted:", e)
        assert v.get_thread_count() == first
    """)
    assert "aborted:" in result.stdout and "already been initialized" in result.stdout


@pytest.mark.parametrize("value, error, text", [
    (-1, OverflowError, "argument 'count': can't convert negative int to unsigned"),
    (2**64, OverflowError, "argument 'count': int too big to convert"),
    (2.5, TypeError, "argument 'count': "),
    ("2", TypeError, "argument 'count': "),
])
def test_count_conversion_errors(root, value, error, text):
    with pytest.raises(error) as caught:
        root.set_thread_count(value)
    if text:
        assert str(caught.value).startswith(text)


@pytest.mark.parametrize("env, expected", [
    ({"VORANTIS_NUM_THREADS": "0", "VORANTIS_NUM_CPUS": "5"}, "cpus"),
    ({"VORANTIS_NUM_THREADS": "abc", "VORANTIS_NUM_CPUS": "5"}, 5),
    ({"VORANTIS_NUM_THREADS": "+4"}, 4),
    ({"VORANTIS_NUM_CPUS": "0"}, "cpus"),
    ({"VORANTIS_NUM_THREADS": "3", "VORANTIS_NUM_CPUS": "5"}, 3),
])
def test_environment_settings(env, expected):
    if expected == "cpus":
        expected = len(os.sched_getaffinity(0))
    assert pool_size_after("", env=env) == expected


@pytest.mark.parametrize("requested, threads, cpus, processors, expected", [
    (100000, None, None, 8, 65535),
    (0, "70000", None, 8, 65535),
    (0, None, "99999999999999999999999", 8, 65535),
    (0, "-3", "2", 8, 2),
    (0, "", None, 6, 6),
    (7, "3", "5", 8, 7),
    (0, None, None, 0, 1),
])
def test_size_calculation_caps_at_65535(testext, requested, threads, cpus, processors, expected):
    assert testext.resolve_pool_size(requested, threads, cpus, processors) == expected


def test_set_returns_once_every_worker_has_started():
    result = run_python("""
        import os
        import vorantis._vorantis as v
        before = len(os.listdir("/proc/self/task"))
        v.set_thread_count(5)
        # Five workers: the calling thread only hands the work out and waits.
        print(before, len(os.listdir("/proc/self/task")), v.get_thread_count())
    """)
    before, after, size = map(int, result.stdout.split())
    assert size == 5 and after - before >= 5


def test_a_forked_child_rebuilds_the_pool_at_the_same_size():
    result = run_python("""
        import os
        import _vorantis_testext as t
        assert t.build_pool(3) is None
        assert t.parallel_sum(1000) == sum(i * i for i in range(1000))
        pid = os.fork()
        if pid == 0:
            before = len(os.listdir("/proc/self/task"))
            ok = t.parallel_sum(10000) == sum(i * i for i in range(10000))
            after = len(os.listdir("/proc/self/task"))
            print(ok, before, after, t.pool_size(), flush=True)
            # A worker abort in the child still reaches the calling thread, and the pool goes on.
            try:
                t.parallel_abort(1000, 500)
            except BaseException as e:
                print(str(e), flush=True)
            print(t.parallel_sum(100) == sum(i * i for i in range(100)), flush=True)
            os._exit(0)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0
        assert t.build_pool(2) == "the global thread pool has already been initialized"
    """)
    lines = result.stdout.splitlines()
    assert lines[0] == "True 1 3 3"  # one thread after the fork, two workers started again
    assert lines[1:] == ["worker 500 failed", "True"]


def test_a_pool_first_built_in_a_forked_child_has_its_workers():
    # The parent's pool started oneTBB workers, which the child does not have.
    result = run_python("""
        import os
        import vorantis._vorantis as v
        import _vorantis_testext as t
        v.set_thread_count(4)
        pid = os.fork()
        if pid == 0:
            assert t.build_pool(3) is None
            started = len(os.listdir("/proc/self/task"))
            ok = t.parallel_sum(10000) == sum(i * i for i in range(10000))
            print(ok, started, t.pool_size(), flush=True)
            os._exit(0)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0
    """)
    assert result.stdout.split() == ["True", "3", "3"]


def test_parallel_work_runs_in_a_forked_child():
    run_python("""
        import os
        import _vorantis_testext as t
        assert t.parallel_sum(10000) == sum(i * i for i in range(10000))
        pid = os.fork()
        if pid == 0:
            os._exit(0 if t.parallel_sum(10000) == sum(i * i for i in range(10000)) else 3)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0
    """)


def test_a_worker_abort_is_raised_on_the_calling_thread(testext):
    with pytest.raises(BaseException) as caught:
        testext.parallel_abort(10000, 7777)
    assert not isinstance(caught.value, Exception)
    assert str(caught.value) == "worker 7777 failed"
    assert testext.parallel_sum(100) == sum(i * i for i in range(100))


def test_memory_that_runs_out_on_a_worker_is_memory_error_on_the_calling_thread(testext):
    with pytest.raises(MemoryError):
        testext.parallel_out_of_memory(10000, 7777)
    assert testext.parallel_sum(100) == sum(i * i for i in range(100))


def test_memory_that_runs_out_on_a_forked_childs_worker_is_memory_error_there():
    result = run_python("""
        import os
        import _vorantis_testext as t
        t.parallel_sum(1000)
        pid = os.fork()
        if pid == 0:
            try:
                t.parallel_out_of_memory(10000, 7777)
                os._exit(3)
            except MemoryError:
                pass
            os._exit(0 if t.parallel_sum(100) == sum(i * i for i in range(100)) else 4)
        _, status = os.waitpid(pid, 0)
        print(os.waitstatus_to_exitcode(status))
    """)
    assert result.stdout.split() == ["0"]


# A child whose address space leaves room for the interpreter but not for a thousand worker
# stacks: real thread starts fail there, whatever the machine's own thread limits are.
UNDER_ADDRESS_LIMIT = """
    import os, resource
    import vorantis._vorantis as v
    import _vorantis_testext as t
    def threads():
        return len(os.listdir("/proc/self/task"))
    def vm_bytes():
        with open("/proc/self/status") as status:
            return next(int(l.split()[1]) * 1024 for l in status if l.startswith("VmSize:"))
    hard = resource.getrlimit(resource.RLIMIT_AS)[1]
    resource.setrlimit(resource.RLIMIT_AS, (vm_bytes() + (64 << 20), hard))
    before = threads()
"""


@pytest.mark.parametrize("count", [1000, 40000, 65535, 100000])
def test_a_pool_that_cannot_start_raises_and_stays_unbuilt(count):
    result = run_python(UNDER_ADDRESS_LIMIT + f"""
    try:
        v.set_thread_count({count})
    except RuntimeError as e:
        print(e)
    print(threads() - before)
    resource.setrlimit(resource.RLIMIT_AS, (hard, hard))
    v.set_thread_count(3)
    print(v.get_thread_count(), t.parallel_sum(1000) == sum(i * i for i in range(1000)))
    """)
    message, leftover, after = result.stdout.splitlines()
    assert message.startswith(f"could not build the global thread pool: could not start {min(count, 65535)} "
                              "worker threads: ")
    # the OS's own words follow, e.g. "Resource temporarily unavailable" or "Cannot allocate memory"
    assert len(message.rsplit(": ", 1)[1]) > 5
    assert leftover == "0" and after == "3 True"


def user_thread_count():
    """Threads of every process of this real user: what RLIMIT_NPROC counts."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        if int(fields["Uid"].split()[0]) == os.getuid():
            count += int(fields["Threads"])
    return count


def test_a_size_the_user_limit_cannot_hold_beside_running_threads_is_refused_before_any_start():
    # The limit leaves room for a few dozen threads beside those the user already runs: a thousand
    # workers fit under it by number alone, but not beside what runs.
    result = run_python(f"""
        import os, resource
        import vorantis._vorantis as v
        soft, hard = resource.getrlimit(resource.RLIMIT_NPROC)
        resource.setrlimit(resource.RLIMIT_NPROC, ({user_thread_count()} + 40, hard))
        before = len(os.listdir("/proc/self/task"))
        try:
            v.set_thread_count(1000)
        except RuntimeError as e:
            print(e)
        print(len(os.listdir("/proc/self/task")) - before)
    """)
    message, leftover = result.stdout.splitlines()
    assert message.startswith("could not build the global thread pool: could not start 1000 worker threads: "
                              f"{os.strerror(errno.EAGAIN)} (the user's process limit (RLIMIT_NPROC) is ")
    assert leftover == "0"


KERNEL = {"threads_max": 192694, "pid_max": 32768, "machine_tasks": 210}


@pytest.mark.parametrize("workers, limits, refused_by", [
    # The size that once took every free process id of the machine for seconds.
    (32766, KERNEL, "process-id limit (pid_max) is 32768 and 210 threads already run"),
    (30000, KERNEL, None),
    # What already runs counts: 900 of 1000 threads leave no room for 99 more.
    (99, {"threads_max": 1000, "machine_tasks": 900}, "thread limit (threads-max) is 1000 and 900"),
    (60, {"threads_max": 1000, "machine_tasks": 900}, None),
    (40, {"user_process_limit": 300, "user_tasks": 250}, "(RLIMIT_NPROC) is 300 and 250 threads of the user"),
    (10, {"user_process_limit": 300, "user_tasks": 250}, None),
    (90, {"group_pid_limit": 500, "group_tasks": 400}, "(pids.max) is 500 and 400 threads of the group"),
    # The address space: 100 MiB left holds 48 stacks of 2 MiB with what a thread maps beside.
    (47, {"address_space_limit": 1100 << 20, "address_space_used": 1000 << 20, "bytes_per_thread": (2 << 20) + 65536},
     "address-space limit (RLIMIT_AS) leaves room for 48 thread stacks"),
    (40, {"address_space_limit": 1100 << 20, "address_space_used": 1000 << 20, "bytes_per_thread": (2 << 20) + 65536},
     None),
    (65534, {}, None),
])
def test_sizes_beyond_what_the_limits_leave_are_refused(testext, workers, limits, refused_by):
    refusal = testext.pool_limit_refusal(workers, list(limits), list(limits.values()))
    if refused_by is None:
        assert refusal is None
    else:
        assert refusal.startswith(f"could not start {workers} worker threads: ") and refused_by in refusal


def test_a_default_pool_that_cannot_start_raises_on_first_use():
    result = run_python(UNDER_ADDRESS_LIMIT + """
    try:
        t.parallel_sum(1000)
    except BaseException as e:
        print(type(e).__name__ != "Exception" and not isinstance(e, Exception), e)
    print(threads() - before)
    """, env={"VORANTIS_NUM_THREADS": "5000"})
    first, leftover = result.stdout.splitlines()
    assert first.startswith("True could not build the global thread pool: could not start 5000 worker threads: ")
    assert leftover == "0"


def test_a_pool_larger_than_the_processor_count_starts_every_worker():
    result = run_python("""
        import os
        import vorantis._vorantis as v
        import _vorantis_testext as t
        before = len(os.listdir("/proc/self/task"))
        v.set_thread_count(300)
        print(len(os.listdir("/proc/self/task")) - before, v.get_thread_count(),
              t.parallel_sum(100000) == sum(i * i for i in range(100000)))
    """)
    started, size, ok = result.stdout.split()
    assert int(started) >= 300 and size == "300" and ok == "True"
