"""SGP4 states per second: libsaal's batch entry point (reached with ctypes, one call for all sets
and times) against the sgp4 package's SatrecArray on the same sets and times, in interleaved
rounds (ours, peer, ours, ...) so both see the same machine load; the ratio is the median of the
per-round ratios, with its spread. Near-Earth sets from their epoch, deep-space sets 30 days past
it; one thread, and all cores (libsaal called from one Python thread per core: ctypes releases the
interpreter lock) against one thread."""
import os
import statistics
import threading
import time

import numpy as np
from sgp4.api import Satrec, SatrecArray

from saal_sgp4_batch import Registrations, loaded_libsaal
from sgp4_sets import JD_COMMON_EPOCH, element_sets

JD_OF_DS50_ZERO = 2433281.5
TIMES = 1440
ROUNDS = 5


def timed(fn, cpu=None):
    """Wall seconds of fn(); with a list given, its process CPU seconds are appended to it."""
    start, start_cpu = time.perf_counter(), time.process_time()
    fn()
    if cpu is not None:
        cpu.append(time.process_time() - start_cpu)
    return time.perf_counter() - start


def threaded(reg, ds50, chunks, outputs):
    workers = [threading.Thread(target=reg.propagate, args=(c, ds50, *o)) for c, o in zip(chunks, outputs)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()


def ratio_row(name, ours_times, peer_times, states, aim, sizes, peer_name):
    ratios = [p / o for o, p in zip(ours_times, peer_times)]
    ours_rate = states / statistics.median(ours_times)
    peer_rate = states / statistics.median(peer_times)
    return {"name": name, "ours": f"{ours_rate / 1e6:.2f} M/s", "peer": f"{peer_rate / 1e6:.2f} M/s",
            "ratio": statistics.median(ratios), "aim": aim,
            "sizes": f"{sizes}; spread {min(ratios):.2f}-{max(ratios):.2f} over {len(ratios)} rounds; peer: {peer_name}"}


def run():
    lib = loaded_libsaal()
    near, deep = element_sets()
    rows = []
    cores = os.cpu_count() or 1
    for label, pairs, days in (("near-Earth", near, 0.0), ("deep-space, 30 days past epoch", deep, 30.0)):
        reg = Registrations(lib, pairs)
        array = SatrecArray([Satrec.twoline2rv(a, b) for a, b in pairs])
        offsets = np.arange(TIMES) / 1440.0
        ds50 = JD_COMMON_EPOCH - JD_OF_DS50_ZERO + days + offsets
        jd = np.full(TIMES, JD_COMMON_EPOCH)
        fr = days + offsets
        # Same answers before anything is timed.
        _, r, _ = array.sgp4(jd, fr)
        diff = np.max(np.abs(reg.propagate(reg.keys[:50], ds50)[0][:, :, :3] - r[:50]))
        assert diff < 1e-5, diff  # the day counts themselves round at ~3e-7 s
        # Our outputs are allocated once (the peer allocates its own on every call).
        whole = (np.empty((len(pairs), TIMES, 6)), np.empty((len(pairs), TIMES), dtype=np.int32))
        chunks = [np.ascontiguousarray(c) for c in np.array_split(reg.keys, cores)]
        outputs = [(np.empty((len(c), TIMES, 6)), np.empty((len(c), TIMES), dtype=np.int32)) for c in chunks]
        ours, peer, ours_all, cpu_one, cpu_all = [], [], [], [], []
        for _ in range(ROUNDS):
            ours.append(timed(lambda: reg.propagate(reg.keys, ds50, *whole), cpu_one))
            peer.append(timed(lambda: array.sgp4(jd, fr)))
            ours_all.append(timed(lambda: threaded(reg, ds50, chunks, outputs), cpu_all))
        states = len(pairs) * TIMES
        sizes = f"{len(pairs)} sets x {TIMES} one-minute steps"
        rows.append(ratio_row(f"SGP4 states/s, {label}, 1 thread", ours, peer, states,
                              ">= 4.0" if days == 0 else ">= 2.0", sizes, "sgp4.SatrecArray, 1 thread"))
        rows.append(ratio_row(f"SGP4 states/s, {label}, {cores} threads vs 1", ours_all, ours, states,
                              f">= {0.85 * cores:.1f}", sizes + f", load average {os.getloadavg()[0]:.1f}",
                              "libsaal on 1 thread"))
        # CPU time per state, all threads against one: what the threads cost each other (shared
        # locks, cache lines, allocation), whatever other work the machine's cores are given.
        # Scaling of 0.85 x cores needs this at 1 / 0.85 = 1.18 or below.
        cpu_ratios = [a / o for a, o in zip(cpu_all, cpu_one)]
        rows.append({"name": f"SGP4 CPU time per state, {label}, {cores} threads vs 1",
                     "ours": f"{statistics.median(cpu_all) * 1e9 / states:.1f} ns",
                     "peer": f"{statistics.median(cpu_one) * 1e9 / states:.1f} ns",
                     "ratio": statistics.median(cpu_ratios), "aim": "<= 1.18",
                     "sizes": f"{sizes}; spread {min(cpu_ratios):.2f}-{max(cpu_ratios):.2f} over {ROUNDS} rounds"})
        reg.close()
    return rows
