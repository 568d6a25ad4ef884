"""Satellites from TLE text against sgp4's Satrec.twoline2rv, in interleaved rounds on the same
1,000 lines, and the memory a satellite takes (growth of the process's resident memory over
20,000 of them, against as many Satrec objects)."""
import statistics
import subprocess
import sys
import time
from pathlib import Path

from sgp4.api import Satrec

from sgp4_sets import element_sets
from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE

ROUNDS = 5


# Measured in a child process each, so that memory freed by one kind is not reused by the other.
MEMORY_CHILD = """
import gc, os, sys
sys.path.insert(0, {here!r})
from sgp4.api import Satrec
from sgp4_sets import element_sets
from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
near, deep = element_sets()
pairs = near[:500] + deep[:500]
make = {make}
made = [make(*pairs[0]) for _ in range(100)]
gc.collect()
before = resident()
kept = [make(*pairs[i % len(pairs)]) for i in range({count})]
print((resident() - before) / {count})
"""


def per_object_bytes(make, count):
    code = MEMORY_CHILD.format(here=str(Path(__file__).resolve().parent), make=make, count=count)
    return float(subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout)


def run():
    near, deep = element_sets()
    pairs = near[:500] + deep[:500]

    def ours():
        for a, b in pairs:
            Satellite.from_tle(TLE.from_lines(a, b))

    def peer():
        for a, b in pairs:
            Satrec.twoline2rv(a, b)

    ratios, ours_t, peer_t = [], [], []
    for _ in range(ROUNDS):
        t0 = time.perf_counter()
        ours()
        t1 = time.perf_counter()
        peer()
        t2 = time.perf_counter()
        ours_t.append((t1 - t0) / len(pairs))
        peer_t.append((t2 - t1) / len(pairs))
        ratios.append(ours_t[-1] / peer_t[-1])
    count = 20_000
    ours_mem = per_object_bytes("lambda a, b: Satellite.from_tle(TLE.from_lines(a, b))", count)
    peer_mem = per_object_bytes("Satrec.twoline2rv", count)
    return [
        {"name": "Satellite from TLE text vs Satrec.twoline2rv", "ours": f"{statistics.median(ours_t) * 1e6:.2f} us",
         "peer": f"{statistics.median(peer_t) * 1e6:.2f} us", "ratio": statistics.median(ratios), "aim": "<= 1.0",
         "sizes": f"{len(pairs)} sets per round; spread {min(ratios):.2f}-{max(ratios):.2f} over {ROUNDS} rounds"},
        {"name": "memory per satellite vs per Satrec", "ours": f"{ours_mem / 1024:.2f} KB",
         "peer": f"{peer_mem / 1024:.2f} KB", "ratio": ours_mem / peer_mem, "aim": "<= 1.6 KB",
         "sizes": f"resident growth over {count} objects"},
    ]
