"""A process forked while other threads work inside libsaal and on the pool: the child finds every
lock free and its own calls give the parent's results. Each run is a fresh interpreter; a child
that hangs is ended by its own alarm, so a hang fails the test instead of stalling the suite."""
import json
from pathlib import Path

from conftest import run_python

TESTS = Path(__file__).resolve().parent

FORKS_UNDER_LOAD = """
import json, os, signal, sys, threading, time
sys.path.insert(0, {tests!r})
from vorantis._vorantis.time import TimeSpan
import test_constellation as t

constellation = t.crowded_constellation(120)
start = t.screening_start()

def work():
    ephemerides = constellation.get_ephemeris(start, start + TimeSpan.from_days(1), TimeSpan.from_seconds(30))
    probe = start + TimeSpan.from_minutes(77)
    report = constellation.get_ca_report_vs_many(start, start + TimeSpan.from_hours(6), 30.0)
    return json.dumps({{
        "ephemerides": {{k: [x.hex() for x in t.six(e.get_state_at_epoch(probe))] for k, e in ephemerides.items()}},
        "approaches": [(a.primary_id, a.secondary_id, a.epoch.days_since_1950.hex(), a.distance.hex())
                       for a in report.close_approaches],
    }}, sort_keys=True)

expected = work()
stop = threading.Event()
calls = [0]

def keep_working():
    while not stop.is_set():
        work()
        calls[0] += 1

workers = [threading.Thread(target=keep_working) for _ in range(3)]
for worker in workers:
    worker.start()
while calls[0] < 2:
    time.sleep(0.01)

outcomes = []
for k in range(20):
    time.sleep(0.005 * (k % 7))  # forks land at different moments of the calls
    pid = os.fork()
    if pid == 0:
        # The default action of SIGALRM ends the child: a hang becomes an exit by signal.
        signal.alarm({child_timeout})
        try:
            same = work() == expected
        except BaseException as error:
            os.write(2, f"child {{k}}: {{type(error).__name__}}: {{error}}\\n".encode())
            os._exit(2)
        os._exit(0 if same else 1)
    outcomes.append(pid)

stop.set()
for worker in workers:
    worker.join()
results = []
for pid in outcomes:
    _, status = os.waitpid(pid, 0)
    results.append("hung" if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGALRM
                   else "same" if os.waitstatus_to_exitcode(status) == 0
                   else "differs" if os.waitstatus_to_exitcode(status) == 1
                   else f"exit {{os.waitstatus_to_exitcode(status)}}")
print(json.dumps({{"children": results, "parent_calls": calls[0], "parent_same": work() == expected}}))
"""


def test_children_forked_while_threads_work_inside_calls_finish_with_the_parents_results():
    result = run_python(FORKS_UNDER_LOAD.format(tests=str(TESTS), child_timeout=60), timeout=400)
    outcome = json.loads(result.stdout.splitlines()[-1])
    assert outcome["children"] == ["same"] * 20, result.stderr
    assert outcome["parent_same"] and outcome["parent_calls"] >= 2
