"""Ctrl-C during long calls: a child process starts a screening, an access report, a fit, a
sampling, a TLE file read or a catalog's registration sized to run many seconds, the parent sends
SIGINT a second into the call, and the child must see the handler's exception raised by the call
within the bound (a second where the call is new to answering), with every SAAL key it took handed
back. Calls that hold the interpreter lock (conversions of large results and arguments, searches
that keep it) are interrupted by a timer a quarter of the way in and must answer well before the
rest of an uninterrupted run."""
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from conftest import run_python

# Seconds the parent waits after the signal before it calls the child hung: well short of what
# the rest of each call would take, however loaded the machine.
BOUND = 5.0
# Seconds more before the child counts as hung: its report comes after the keys are counted.
HUNG = 20.0

SETUP = """
    import gc, os, signal, sys, time
    from conftest import Saal, utc, with_checksum
    from vorantis._vorantis.bodies import Constellation, Observatory, Satellite, Sensor
    from vorantis._vorantis.catalogs import TLECatalog
    from vorantis._vorantis.elements import TLE
    from vorantis._vorantis.enums import ReferenceFrame
    from vorantis._vorantis.estimation import BatchLeastSquares, Observation
    from vorantis._vorantis.time import TimeSpan

    ISS = ("1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998",
           "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487")

    def member(k):
        # The ISS's orbit with its node and mean anomaly spread: neighbours of every kind.
        l1, l2 = ISS
        number = f"{k:05d}"
        l1 = l1[:2] + number + l1[7:]
        l2 = (l2[:2] + number + l2[7:17] + f"{(55.2282 + k * 0.37) % 360:8.4f}" + l2[25:43]
              + f"{(4.1804 + k * 7.3) % 360:8.4f}" + l2[51:])
        return TLE.from_lines(with_checksum(l1), with_checksum(l2))

    def constellation(n):
        members = Constellation()
        for k in range(1, n + 1):
            members.add(str(k), Satellite.from_tle(member(k)))
        return members

    def sites(n):
        return [Observatory(-60 + (k * 7.1) % 120, (k * 13.7) % 360 - 180, 0.1) for k in range(n)]

    def fit(repeats):
        # A fit to observations of the satellite itself, repeated until one iteration runs long.
        sat, site, sensor = Satellite.from_tle(member(1)), Observatory(28.5, -80.6, 0.0), Sensor(0.005)
        observations = []
        for minute in range(200):
            epoch = utc(25868.2 + minute / 1440.0)
            seen = site.get_topocentric_to_satellite(epoch, sat, ReferenceFrame.TEME)
            observations.append(Observation(sensor, epoch, seen, site.get_state_at_epoch(epoch).position))
        return BatchLeastSquares(observations * repeats, sat)

    def raising_handler(*_):
        raise LookupError("from the handler")

    def quiet_handler(*_):
        pass

    saal = Saal()
    def live_keys():
        gc.collect()
        return [saal.live_keys(store) for store in ("tle", "sgp4", "ephemeris", "obs")]

    start, week, month = utc(25868.0), utc(25875.0), utc(25898.0)

    made_files = []
    def tle_file(sets):
        # A million-set catalog of 5,000 ISS-like orbits over and over, each set with a name line.
        import tempfile
        orbits = ["\\n".join(member(k).lines) for k in range(1, 5001)]
        handle, path = tempfile.mkstemp(suffix=".tle")
        made_files.append(path)
        with os.fdopen(handle, "w") as f:
            f.write("".join(f"SAT {k}\\n{orbits[k % 5000]}\\n" for k in range(sets)))
        return path
"""

# (name, inputs made before the call, the long call, seconds it may go on after the signal).
# Uninterrupted on this 8-core machine, busy: 13 s, 25 s, 17 s and 5 s.
LONG_CALLS = [
    ("screening of every pair", "c = constellation(2000)", "c.get_ca_report_vs_many(start, week, 10.0)", BOUND),
    ("screening against one", "c, one = constellation(10000), Satellite.from_tle(member(99999))",
     "c.get_ca_report_vs_one(one, start, week, 10.0)", BOUND),
    ("access report", "s, where = Satellite.from_tle(member(1)), sites(3000)",
     "s.get_observatory_access_report(where, start, month, 10.0, TimeSpan.from_minutes(5.0))", BOUND),
    # Its 600,000 observations take 400 MB; a fit that runs longer would take more.
    ("fit", "f = fit(3000)", "f.solve()", 2.0),
    ("fit iteration", "f = fit(3000)", "f.iterate()", 2.0),
    # 8.64 million samples: some 9 s; the samples are taken and kept on the calling thread.
    ("plot data of a satellite", "s = Satellite.from_tle(member(1))",
     "s.get_plot_data(start, utc(25968.0), TimeSpan.from_seconds(1.0))", 1.0),
    # A million sets: some 5 s to read, 5 s more to register as members.
    ("reading a TLE file", "path = tle_file(1_000_000)", "TLECatalog.from_tle_file(path)", 1.0),
    ("catalog to constellation", "cat = TLECatalog.from_tle_file(tle_file(1_000_000))",
     "Constellation.from_tle_catalog(cat)", 1.0),
    # 8,000 days: the site's table and its looks, made before any member is searched, take seconds.
    ("access report set-up", "c, site = constellation(3), Observatory(28.5, -80.6, 0.0)",
     "c.get_horizon_access_report(site, start, utc(33868.0), 10.0, TimeSpan.from_minutes(5.0))", 1.0),
]

CHILD = SETUP + """
    INPUTS
    handler = HANDLER
    if handler is not None:
        signal.signal(signal.SIGINT, handler)
    before = live_keys()
    print("started", flush=True)
    try:
        CALL
    except BaseException as e:
        caught = time.monotonic()
        print(type(e).__name__, caught, live_keys() == before, flush=True)
    else:
        print("finished", flush=True)
    for path in made_files:
        os.remove(path)
    os._exit(0)  # without the seconds a million-set catalog takes to be dropped at exit
"""


class Custom(Exception):
    pass


def interrupt_child(inputs, call, handler="None", bound=BOUND):
    """The child's report line after SIGINT reached it mid-call, and the signal's send time."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    for key in ("VORANTIS_NUM_THREADS", "VORANTIS_NUM_CPUS"):
        env.pop(key, None)
    code = textwrap.dedent(CHILD).replace("INPUTS", inputs).replace("CALL", call).replace("HANDLER", handler)
    child = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n", child.communicate(timeout=60)
        time.sleep(1.0)  # a second into the call
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        # The child's own clock says when the call answered; this only catches one that never does.
        out, err = child.communicate(timeout=bound + HUNG)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        pytest.fail(f"the call went on for more than {bound + HUNG} s after SIGINT")
    assert child.returncode == 0, err
    return out.split(), sent


@pytest.mark.parametrize("inputs, call, bound", [c[1:] for c in LONG_CALLS], ids=[c[0] for c in LONG_CALLS])
def test_sigint_stops_a_long_call_with_keyboard_interrupt_and_no_key_left(inputs, call, bound):
    (kind, caught, keys_back), sent = interrupt_child(inputs, call, bound=bound)
    assert kind == "KeyboardInterrupt"
    assert keys_back == "True"
    # The clock is the machine's, shared by both processes; within a second is what a user gets.
    print(f"raised {float(caught) - sent:.3f} s after the signal")
    assert float(caught) - sent < bound


# Calls that hold the interpreter lock while they turn results into Python objects (or a list
# argument into values), or that keep it for their whole work, and take a second or more at the
# largest sizes: the child times one whole run, then has the kernel interrupt a second run a quarter
# of the way in (a timer signal: no thread of the child can send one while the lock is held). The
# second run must answer well before the rest of the first took, with every key and record back.
QUARTER_CALLS = [
    ("list of results", "import _vorantis_testext as t", "t.many_counters(10_000_000)"),
    ("dict of results", "import _vorantis_testext as t", "t.numbered_counters(2_500_000)"),
    ("list argument", "import _vorantis_testext as t; many = [t.Counter(1)] * 30_000_000", "t.sum_counters(many)"),
    ("plot data epochs", "p = Satellite.from_tle(member(1)).get_plot_data(start, utc(25914.3), TimeSpan.from_seconds(1.0))",
     "p.epochs"),
    ("plot data of a catalog", "cat = TLECatalog.from_tle_file(tle_file(500_000))", "cat.get_plot_data()"),
    ("horizon accesses between ephemerides",
     "a, b = (Satellite.from_tle(member(k)).get_ephemeris(start, utc(25968.0), TimeSpan.from_seconds(10.0)) "
     "for k in (1, 2))",
     "a.get_horizon_accesses(b, -90.0, TimeSpan.from_seconds(20.0))"),
]

QUARTER_CHILD = SETUP + """
    INPUTS
    def run():
        began = time.monotonic()
        result = CALL
        return time.monotonic() - began
    whole = run()
    before = live_keys(), getattr(globals().get("t"), "live_records", lambda: 0)()
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    signal.setitimer(signal.ITIMER_REAL, whole / 4)
    began = time.monotonic()
    try:
        run()
        print("finished", whole)
    except KeyboardInterrupt:
        answered = time.monotonic() - began - whole / 4
        after = live_keys(), getattr(globals().get("t"), "live_records", lambda: 0)()
        print("KeyboardInterrupt", whole, answered, after == before)
    for path in made_files:
        os.remove(path)
    os._exit(0)
"""


@pytest.mark.parametrize("inputs, call", [c[1:] for c in QUARTER_CALLS], ids=[c[0] for c in QUARTER_CALLS])
def test_sigint_stops_a_call_that_keeps_the_interpreter_lock(inputs, call):
    code = textwrap.dedent(QUARTER_CHILD).replace("INPUTS", inputs).replace("CALL", call)
    kind, whole, answered, released = run_python(code).stdout.split()
    assert kind == "KeyboardInterrupt" and released == "True"
    print(f"whole run {float(whole):.3f} s, answered {float(answered):.3f} s after the signal")
    # What was built before the signal is dropped on the way out, which takes a fraction of the
    # time it took to build.
    assert float(answered) < 0.4 * float(whole)


@pytest.mark.parametrize("handler, members, bound, expected", [
    ("raising_handler", 2000, BOUND, "LookupError"),  # the handler's own exception is the one raised
    ("quiet_handler", 400, 60.0, "finished"),         # a handler that raises nothing lets the call end
])
def test_the_signal_handler_decides_what_the_call_raises(handler, members, bound, expected):
    line, _ = interrupt_child(f"c = constellation({members})", "c.get_ca_report_vs_many(start, week, 10.0)",
                              handler=handler, bound=bound)
    assert line[0] == expected


def test_a_call_on_another_thread_runs_to_its_end_while_the_main_thread_is_interrupted():
    # Signals are handled on the main thread: a long call of another thread is not theirs to stop.
    result = run_python(textwrap.dedent(SETUP) + textwrap.dedent("""
        import threading
        c = constellation(300)
        expected = len(c.get_ca_report_vs_many(start, week, 50.0).close_approaches)
        found, done = [], threading.Event()
        def screen():
            found.append(c.get_ca_report_vs_many(start, week, 50.0))
            done.set()
        before = live_keys()
        threading.Thread(target=screen).start()
        threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
        # Waited for on an event: an interrupted join marks a running thread as ended in 3.11.
        try:
            done.wait()
        except KeyboardInterrupt:
            print("main interrupted", done.is_set())
        done.wait()
        print(len(found[0].close_approaches) == expected, live_keys() == before)
    """))
    assert result.stdout.split() == ["main", "interrupted", "False", "True", "True"]
