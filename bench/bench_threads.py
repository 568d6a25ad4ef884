"""Two Python threads running long satellite operations at once, against one thread running one:
with the interpreter lock released inside them, the pair finishes in about the time of one (a ratio
near 1.0; 2.0 would mean the calls ran one after the other). Interleaved rounds, median and spread.
A control row runs a call known to leave the lock (hashlib's digest of a large buffer) the same
way: on a busy machine it shows how far the cores themselves let two threads overlap."""
import hashlib
import statistics
import threading
import time
from pathlib import Path

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch, TimeSpan

ROOT = Path(__file__).resolve().parent.parent
TLE_FILE = ROOT / "examples" / "data" / "sample_tles.txt"
ROUNDS = 7
DAYS = 7.0


def two_satellites():
    lines = [l.rstrip("\r\n") for l in TLE_FILE.read_text().splitlines()]
    pairs = [(a, b) for a, b in zip(lines, lines[1:]) if a.startswith("1 ") and b.startswith("2 ")]
    return [Satellite.from_tle(TLE.from_lines(*p)) for p in pairs[:2]]


def operations(a, b):
    data = b"x" * 20_000_000
    start = a.keplerian_state.epoch.days_since_1950
    t0, t1 = (Epoch.from_days_since_1950(t, TimeSystem.UTC) for t in (start, start + DAYS))
    step = TimeSpan.from_seconds(10)
    return {
        f"ephemeris, {DAYS:g} days every 10 s": lambda s: s.get_ephemeris(t0, t1, step),
        f"plot data, {DAYS:g} days every 10 s": lambda s: s.get_plot_data(t0, t1, step),
        f"close approach over {DAYS:g} days": lambda s: s.get_close_approach(b if s is a else a, t0, t1, 1e5),
        "control: sha256 of 20 MB": lambda s: hashlib.sha256(data).digest(),
    }


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def in_two_threads(operation, a, b):
    threads = [threading.Thread(target=operation, args=(s,)) for s in (a, b)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def run():
    a, b = two_satellites()
    rows = []
    for name, operation in operations(a, b).items():
        one, two, ratios = [], [], []
        for _ in range(ROUNDS):
            one.append(timed(lambda: operation(a)))
            two.append(timed(lambda: in_two_threads(operation, a, b)))
            ratios.append(two[-1] / one[-1])
        rows.append({"name": f"two threads at once vs one: {name}", "ours": f"{statistics.median(two) * 1e3:.1f} ms",
                     "peer": f"{statistics.median(one) * 1e3:.1f} ms", "ratio": statistics.median(ratios),
                     "aim": "~1.0", "sizes": f"spread {min(ratios):.2f}-{max(ratios):.2f} over {ROUNDS} rounds"})
    return rows
