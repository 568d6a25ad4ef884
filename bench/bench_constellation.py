"""Constellations at catalog scale, on synthetic catalogs made from the sample sets by shifting
their mean anomaly, node and epoch:
- states at one epoch of 10,000 members on one thread against sgp4's SatrecArray on the same sets,
  and on every core against our own one-thread run (each thread count in its own process, since
  the pool's size is fixed for a process).
The all-pairs close-approach screening has its own file, bench_screening.py.
Usage beside bench/run.py: python bench/bench_constellation.py [worker ...] (the workers are the
child processes this file starts)."""
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
TLE_FILE = HERE.parent / "examples" / "data" / "sample_tles.txt"
JD_OF_DS50_ZERO = 2433281.5
STATE_MEMBERS = 10_000


def checksum(line):
    return str(sum(int(c) if c.isdigit() else c == "-" for c in line[:68]) % 10)


def sample_sets():
    lines = [l.rstrip() for l in TLE_FILE.read_text().splitlines()]
    return [(lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]


def synthetic_catalog(count, seed=12):
    """`count` (line 1, line 2) pairs: the sample sets in turn, each copy with a random mean
    anomaly and node and its epoch moved by up to half a day, under satellite numbers 10000 on."""
    rng = np.random.default_rng(seed)
    base = sample_sets()
    out = []
    for k in range(count):
        line_1, line_2 = base[k % len(base)]
        number = f"{10000 + k:05d}"
        epoch = float(line_1[20:32]) + rng.uniform(-0.5, 0.5)
        line_1 = line_1[:2] + number + line_1[7:20] + f"{epoch:012.8f}" + line_1[32:]
        node, anomaly = rng.uniform(0.0, 360.0, 2)
        line_2 = line_2[:2] + number + line_2[7:17] + f"{node:8.4f}" + line_2[25:43] + f"{anomaly:8.4f}" + line_2[51:]
        out.append((line_1[:68] + checksum(line_1), line_2[:68] + checksum(line_2)))
    return out


def constellation_of(sets):
    from vorantis._vorantis.bodies import Constellation
    from vorantis._vorantis.catalogs import TLECatalog
    from vorantis._vorantis.elements import TLE
    catalog = TLECatalog()
    for line_1, line_2 in sets:
        catalog.add(TLE.from_lines(line_1, line_2))
    return Constellation.from_tle_catalog(catalog)


def common_epoch(sets):
    from sgp4.api import Satrec
    return max(Satrec.twoline2rv(*s).jdsatepoch + Satrec.twoline2rv(*s).jdsatepochF for s in sets[:50])


def best_of(fn, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


# ---- child processes ---------------------------------------------------------------------------

def worker_states(repeats=7):
    from vorantis._vorantis import get_thread_count
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch
    sets = synthetic_catalog(STATE_MEMBERS)
    constellation = constellation_of(sets)
    epoch = Epoch.from_days_since_1950(common_epoch(sets) - JD_OF_DS50_ZERO, TimeSystem.UTC)
    seconds = best_of(lambda: constellation.get_states_at_epoch(epoch), repeats)
    return {"threads": get_thread_count(), "seconds": seconds,
            "members": constellation.count, "present": sum(v is not None for v in constellation.get_states_at_epoch(epoch).values())}


def in_child(kind, threads=None):
    env = dict(os.environ)
    env.pop("VORANTIS_NUM_THREADS", None)
    # numpy's BLAS threads would otherwise spin beside the pool's workers for the cores.
    env["OPENBLAS_NUM_THREADS"] = "1"
    if threads is not None:
        env["VORANTIS_NUM_THREADS"] = str(threads)
    out = subprocess.run([sys.executable, __file__, "worker", kind], env=env, capture_output=True, text=True,
                         check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def peer_states_seconds(repeats=7):
    from sgp4.api import Satrec, SatrecArray
    sets = synthetic_catalog(STATE_MEMBERS)
    array = SatrecArray([Satrec.twoline2rv(*s) for s in sets])
    jd = common_epoch(sets)
    whole, fraction = np.array([np.floor(jd)]), np.array([jd - np.floor(jd)])
    return best_of(lambda: array.sgp4(whole, fraction), repeats)


def run():
    cores = os.cpu_count() or 1
    one = in_child("states", 1)
    every = in_child("states", cores)
    peer = peer_states_seconds()
    rows = [
        {"name": "constellation states at an epoch, 1 thread", "ours": f"{one['seconds'] * 1e3:.2f} ms",
         "peer": f"{peer * 1e3:.2f} ms", "ratio": peer / one["seconds"], "aim": ">= 2.0",
         "sizes": f"{one['members']} members ({one['present']} with a state); peer: sgp4.SatrecArray, 1 time"},
        {"name": f"constellation states at an epoch, {every['threads']} threads",
         "ours": f"{every['seconds'] * 1e3:.2f} ms", "peer": f"{one['seconds'] * 1e3:.2f} ms",
         "ratio": one["seconds"] / every["seconds"], "aim": f">= {0.85 * every['threads']:.1f}",
         "sizes": f"{every['members']} members; peer: our own 1-thread run"},
    ]
    return rows


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "worker":
        result = worker_states()
        print(json.dumps(result))
    else:
        for row in run():
            print(row)
