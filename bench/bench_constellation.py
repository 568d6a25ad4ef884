"""Constellations at catalog scale, on synthetic catalogs made from the sample sets by shifting
their mean anomaly, node and epoch:
- what a Python user gets, on one thread, against sgp4's SatrecArray on the same sets and times in
  interleaved rounds (ours, peer, ours, ...; the ratio is the median of the per-round ratios, with
  their spread): Constellation.get_ephemeris, a day at one minute, on a catalog-like mix of
  near-Earth and deep-space sets; Constellation.get_states_at_epoch of 10,000 members, the Python
  dict and state objects included;
- CPU time per ephemeris state on every core against one thread, and states at one epoch on every
  core against our own one-thread run (each thread count in its own process, since the pool's
  size is fixed for a process).
The all-pairs close-approach screening has its own file, bench_screening.py.
Usage beside bench/run.py: python bench/bench_constellation.py [worker ...] (the workers are the
child processes this file starts)."""
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
TLE_FILE = HERE.parent / "examples" / "data" / "sample_tles.txt"
JD_OF_DS50_ZERO = 2433281.5
STATE_MEMBERS = 10_000
# A catalog-like mix for the ephemeris rows: about one set in six deep space, as in the public catalog.
EPHEMERIS_NEAR, EPHEMERIS_DEEP = 2600, 500
ROUNDS = 5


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


def ephemeris_catalog(seed=21):
    """Clean sets at the common epoch, copied with new nodes and mean anomalies up to the mix's counts."""
    import random
    from sgp4_sets import element_sets, shifted
    rng = random.Random(seed)
    near, deep = element_sets(count_each=EPHEMERIS_DEEP)
    return ([shifted(*near[k % len(near)], rng) for k in range(EPHEMERIS_NEAR)]
            + [shifted(*deep[k % len(deep)], rng) for k in range(EPHEMERIS_DEEP)])


def day_of_minutes():
    from sgp4_sets import JD_COMMON_EPOCH
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch, TimeSpan
    start = Epoch.from_days_since_1950(JD_COMMON_EPOCH - JD_OF_DS50_ZERO, TimeSystem.UTC)
    return start, start + TimeSpan.from_days(1), TimeSpan.from_minutes(1)


def timed_call(fn, cpu=None):
    """Wall seconds of fn() (its result dropped after the clock stops); CPU seconds appended to cpu."""
    start, start_cpu = time.perf_counter(), time.process_time()
    result = fn()
    wall, used = time.perf_counter() - start, time.process_time() - start_cpu
    del result
    if cpu is not None:
        cpu.append(used)
    return wall


def interleaved(ours_fn, peer_fn, rounds=ROUNDS, calls=1):
    """Seconds per call of each, round by round, after one call of each to warm them."""
    def repeated(fn):
        return lambda: [fn() for _ in range(calls)]
    timed_call(ours_fn), timed_call(peer_fn)
    ours, peer = [], []
    for _ in range(rounds):
        ours.append(timed_call(repeated(ours_fn)) / calls)
        peer.append(timed_call(repeated(peer_fn)) / calls)
    return ours, peer


# ---- child processes ---------------------------------------------------------------------------

def worker_ephemeris_one_thread():
    """The 1-thread ephemeris row against SatrecArray in the same process, same sets and times."""
    from sgp4.api import Satrec, SatrecArray
    from sgp4_sets import JD_COMMON_EPOCH

    constellation = constellation_of(ephemeris_catalog())
    # The peer propagates the members' own sets, in member order.
    sets = [constellation[k].to_tle().lines for k in constellation.keys()]
    array = SatrecArray([Satrec.twoline2rv(*s) for s in sets])
    start, end, step = day_of_minutes()
    times = 1441
    jd, fr = np.full(times, JD_COMMON_EPOCH), np.arange(times) / 1440.0
    # Same answers before anything is timed.
    ephemerides = constellation.get_ephemeris(start, end, step)
    _, r, _ = array.sgp4(jd[:1], fr[:1] + 0.5)
    from vorantis._vorantis.time import TimeSpan
    at = start + TimeSpan.from_hours(12)
    kept = [i for i, k in enumerate(constellation.keys()) if ephemerides[k] is not None]  # decayed ones are None
    ours_x = np.array([ephemerides[constellation.keys()[i]].get_state_at_epoch(at).position.x for i in kept])
    assert len(kept) > 0.99 * len(sets) and np.max(np.abs(ours_x - r[kept, 0, 0])) < 1e-5
    del ephemerides
    ours, peer = interleaved(lambda: constellation.get_ephemeris(start, end, step), lambda: array.sgp4(jd, fr))
    return {"ours": ours, "peer": peer, "states": len(sets) * times, "sets": len(sets), "deep": EPHEMERIS_DEEP,
            "times": times}


def worker_states_one_thread():
    """The 1-thread states row against SatrecArray in the same process, same sets, one time."""
    from sgp4.api import Satrec, SatrecArray
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch
    sets = synthetic_catalog(STATE_MEMBERS)
    constellation = constellation_of(sets)
    array = SatrecArray([Satrec.twoline2rv(*s) for s in sets])
    jd = common_epoch(sets)
    epoch = Epoch.from_days_since_1950(jd - JD_OF_DS50_ZERO, TimeSystem.UTC)
    whole, fraction = np.array([np.floor(jd)]), np.array([jd - np.floor(jd)])
    ours, peer = interleaved(lambda: constellation.get_states_at_epoch(epoch), lambda: array.sgp4(whole, fraction),
                             rounds=2 * ROUNDS, calls=20)
    present = sum(v is not None for v in constellation.get_states_at_epoch(epoch).values())
    return {"ours": ours, "peer": peer, "members": constellation.count, "present": present}


def worker_ephemeris_cpu():
    """Wall and CPU seconds per round of the ephemeris row's call, on this process's thread count."""
    from vorantis._vorantis import get_thread_count
    constellation = constellation_of(ephemeris_catalog())
    start, end, step = day_of_minutes()
    timed_call(lambda: constellation.get_ephemeris(start, end, step))
    wall, cpu = [], []
    for _ in range(ROUNDS):
        wall.append(timed_call(lambda: constellation.get_ephemeris(start, end, step), cpu))
    return {"threads": get_thread_count(), "wall": wall, "cpu": cpu, "states": constellation.count * 1441}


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


def ratio_row(name, ours, peer, aim, sizes, peer_name):
    ratios = [p / o for o, p in zip(ours, peer)]
    return {"name": name, "ours": f"{statistics.median(ours) * 1e3:.2f} ms",
            "peer": f"{statistics.median(peer) * 1e3:.2f} ms", "ratio": statistics.median(ratios), "aim": aim,
            "sizes": f"{sizes}; spread {min(ratios):.2f}-{max(ratios):.2f} over {len(ratios)} rounds; peer: {peer_name}"}


def run():
    cores = os.cpu_count() or 1
    e, s = in_child("ephemeris-one-thread", 1), in_child("states-one-thread", 1)
    rows = [
        ratio_row("Constellation.get_ephemeris, a day at 1 minute, 1 thread", e["ours"], e["peer"], ">= 5.0",
                  f"{e['sets']} sets ({e['deep']} deep space) x {e['times']} times",
                  "sgp4.SatrecArray.sgp4, same sets and times, 1 thread"),
        ratio_row("Constellation.get_states_at_epoch, 1 thread", s["ours"], s["peer"], ">= 1.2",
                  f"{s['members']} members ({s['present']} with a state), Python objects included",
                  "sgp4.SatrecArray.sgp4, 1 time"),
    ]
    cpu_one, cpu_all = in_child("ephemeris-cpu", 1), in_child("ephemeris-cpu", cores)
    per_state_one = statistics.median(cpu_one["cpu"]) / cpu_one["states"]
    per_state_all = statistics.median(cpu_all["cpu"]) / cpu_all["states"]
    rows.append({"name": f"Constellation.get_ephemeris CPU time per state, {cpu_all['threads']} threads vs 1",
                 "ours": f"{per_state_all * 1e9:.1f} ns", "peer": f"{per_state_one * 1e9:.1f} ns",
                 "ratio": per_state_all / per_state_one, "aim": "<= 1.15",
                 "sizes": f"{cpu_all['states']} states per round, median of {ROUNDS} rounds each; "
                          f"load average {os.getloadavg()[0]:.1f}; peer: our own 1-thread run"})
    rows.append({"name": f"Constellation.get_ephemeris, a day at 1 minute, {cpu_all['threads']} threads vs 1",
                 "ours": f"{statistics.median(cpu_all['wall']) * 1e3:.2f} ms",
                 "peer": f"{statistics.median(cpu_one['wall']) * 1e3:.2f} ms",
                 "ratio": statistics.median(cpu_one["wall"]) / statistics.median(cpu_all["wall"]),
                 "aim": f">= {0.85 * cpu_all['threads']:.1f}",
                 "sizes": f"{cpu_all['states']} states per round, median wall time of {ROUNDS} rounds each; "
                          "peer: our own 1-thread run"})
    one = in_child("states", 1)
    every = in_child("states", cores)
    rows += [
        {"name": f"constellation states at an epoch, {every['threads']} threads",
         "ours": f"{every['seconds'] * 1e3:.2f} ms", "peer": f"{one['seconds'] * 1e3:.2f} ms",
         "ratio": one["seconds"] / every["seconds"], "aim": f">= {0.85 * every['threads']:.1f}",
         "sizes": f"{every['members']} members; peer: our own 1-thread run"},
    ]
    return rows


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "worker":
        workers = {"states": worker_states, "ephemeris-one-thread": worker_ephemeris_one_thread,
                   "states-one-thread": worker_states_one_thread,
                   "ephemeris-cpu": worker_ephemeris_cpu}
        result = workers[sys.argv[2]]()
        print(json.dumps(result))
    else:
        for row in run():
            print(row)
