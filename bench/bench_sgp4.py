"""SGP4 propagations per second on one thread: libsaal's core (timed in a C++ loop, one call per
state) against the sgp4 package's SatrecArray (its C++ array propagation) on the same element sets
and the same grid of UTC times."""
import subprocess
import time
from pathlib import Path

import numpy as np
from sgp4.api import SatrecArray, Satrec

from timing import format_time

ROOT = Path(__file__).resolve().parent.parent
TLE_FILE = ROOT / "examples" / "data" / "sample_tles.txt"
BINARY = ROOT / "build" / "libsaal" / "sgp4_throughput"
JD_OF_DS50_ZERO = 2433281.5


def element_sets():
    lines = [l.rstrip("\r\n") for l in TLE_FILE.read_text().splitlines()]
    pairs = [(a, b) for a, b in zip(lines, lines[1:]) if a.startswith("1 ") and b.startswith("2 ")]
    return [Satrec.twoline2rv(a, b) for a, b in pairs]


def run(times=1440, step_minutes=1.0, repeats=7):
    sats = element_sets()
    start_jd = max(s.jdsatepoch + s.jdsatepochF for s in sats)
    start_ds50 = start_jd - JD_OF_DS50_ZERO
    out = subprocess.run([str(BINARY), str(TLE_FILE), repr(start_ds50), str(times), str(step_minutes), str(repeats)],
                         capture_output=True, text=True, check=True).stdout.split()
    ours_sets, ours_rate = int(out[0]), float(out[3])

    array = SatrecArray(sats)
    offsets = np.arange(times) * step_minutes / 1440.0
    jd = np.full(times, np.floor(start_jd))
    fr = (start_jd - np.floor(start_jd)) + offsets
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        array.sgp4(jd, fr)
        best = min(best, time.perf_counter() - t0)
    peer_rate = len(sats) * times / best
    return [{"name": "SGP4 propagations per second, 1 thread", "ours": f"{ours_rate / 1e6:.2f} M/s",
             "peer": f"{peer_rate / 1e6:.2f} M/s", "ratio": ours_rate / peer_rate, "aim": ">= 1.0",
             "sizes": f"{ours_sets} sets x {times} times ({step_minutes:g} min step); peer: sgp4.SatrecArray"}]
