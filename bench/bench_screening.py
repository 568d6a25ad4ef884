"""All-pairs close-approach screening (`Constellation.get_ca_report_vs_many`) on random LEO
populations (tests/catalog_population.py: altitudes 500-1200 km, e < 0.02, half near
sun-synchronous, random node and anomaly, B* of real LEO sets) at a 10 km threshold, on every core:
- 1,000, 4,000 and 20,000 members over a day, the cost against the 1,000-member run: it should grow
  as members x samples (4x the members at most 6x the time), not as the pairs (16x), and 20,000
  members should take under a minute;
- 1,000 members over 1, 4 and 7 days, against the one-day run (4x the span at most 5x);
- two GEO members sharing a slot over 1, 2 and 4 years, against the one-year run (linear in the span);
- the peer: the sgp4 package's SatrecArray placing the same 1,000 members every 20 s over the day
  (positions only, one thread), the first step any screening written on it takes;
- a stale catalog: the 1,000 members with 40 runaway sets (tests/catalog_population.py: strongly
  negative B*, epochs a year earlier, SGP4 carrying most out to 1e5-1e19 km), against the 1,000
  alone (at most 3x);
- six members (three navigation-like, geostationary and Molniya orbits, three low ones) from 1950 to
  2020: under 30 s and 300 MB of peak memory;
- 800 members at 50,000 km over a day (every pair reported): peak memory under 1 GB, and what it
  holds per reported pair beyond the process before the call.
Each run is in a child process so the pool has every core; the memory runs each in one of its own,
its peak read from /proc. Usage beside bench/run.py:
python bench/bench_screening.py [worker ...] (the workers are the child processes this file starts)."""
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests"))

from catalog_population import higher_orbits, leo_population, runaway_orbits  # noqa: E402

JD_OF_DS50_ZERO = 2433281.5
THRESHOLD = 10.0
MEMBER_RUNS = [(1000, 1.0), (4000, 1.0), (20_000, 1.0)]
SPAN_RUNS = [(1000, 1.0), (1000, 4.0), (1000, 7.0)]
GEO_YEARS = (1.0, 2.0, 4.0)
RUNAWAYS = 40
LONG_SPAN = (1950, 2020)
WIDE_MEMBERS, WIDE_THRESHOLD = 800, 50_000.0


def constellation_of(sets):
    from vorantis._vorantis.bodies import Constellation
    from vorantis._vorantis.catalogs import TLECatalog
    from vorantis._vorantis.elements import TLE
    catalog = TLECatalog()
    for lines in sets:
        catalog.add(TLE.from_lines(*lines))
    return Constellation.from_tle_catalog(catalog)


def screen(sets, days, threshold=THRESHOLD, ds50=None):
    """(seconds, approaches) of one report from ds50, or from the earliest epoch of the sets."""
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch, TimeSpan
    constellation = constellation_of(sets)
    if ds50 is None:
        ds50 = min(constellation[k].keplerian_state.epoch.days_since_1950 for k in constellation.keys())
    start = Epoch.from_days_since_1950(ds50, TimeSystem.UTC)
    t0 = time.perf_counter()
    report = constellation.get_ca_report_vs_many(start, start + TimeSpan.from_days(days), threshold)
    return time.perf_counter() - t0, len(report.close_approaches)


def peak_mb():
    """The process's peak resident memory (MB). Read from /proc, which counts from the process's own
    start: getrusage's figure survives exec, and would hold the parent's peak."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise RuntimeError("no VmHWM in /proc/self/status")


def memory_worker(kind):
    """One memory run in a process of its own: seconds, approaches, peak MB before and after."""
    from vorantis._vorantis import get_thread_count
    if kind == "long":
        first, last = LONG_SPAN
        sets = higher_orbits(3) + leo_population(3)
        start = (first - 1950) * 365.25
        before = peak_mb()
        seconds, found = screen(sets, (last - first) * 365.25, ds50=start)
    else:
        sets = leo_population(WIDE_MEMBERS)
        before = peak_mb()
        seconds, found = screen(sets, 1.0, threshold=WIDE_THRESHOLD)
    return {"threads": get_thread_count(), "load": os.getloadavg()[0], "seconds": seconds, "found": found,
            "before": before, "peak": peak_mb()}


def worker():
    from vorantis._vorantis import get_thread_count
    runs = {}
    for members, days in sorted(set(MEMBER_RUNS + SPAN_RUNS)):
        runs[f"{members}x{days}"] = screen(leo_population(members), days)
    geo_pair = [lines for k, lines in enumerate(higher_orbits(5)) if k % 3 == 1]
    for years in GEO_YEARS:
        runs[f"geo{years}"] = screen(geo_pair, 365.25 * years)
    # The stale catalog from the ordinary members' earliest epoch, as the 1,000-member run.
    ordinary = leo_population(1000)
    alone = constellation_of(ordinary)
    ds50 = min(alone[k].keplerian_state.epoch.days_since_1950 for k in alone.keys())
    del alone
    runs["runaways"] = screen(ordinary + runaway_orbits(RUNAWAYS), 1.0, ds50=ds50)
    return {"threads": get_thread_count(), "load": os.getloadavg()[0], "runs": runs}


def peer_seconds(members=1000):
    from sgp4.api import Satrec, SatrecArray
    sets = leo_population(members)
    array = SatrecArray([Satrec.twoline2rv(*s) for s in sets])
    start = min(Satrec.twoline2rv(*s).jdsatepoch + Satrec.twoline2rv(*s).jdsatepochF for s in sets)
    fr = start - np.floor(start) + np.arange(0.0, 86400.0 + 1e-6, 20.0) / 86400.0
    jd = np.full(fr.shape, np.floor(start))
    t0 = time.perf_counter()
    array.sgp4(jd, fr)
    return time.perf_counter() - t0


def in_child(*arguments):
    env = dict(os.environ)
    env.pop("VORANTIS_NUM_THREADS", None)
    # numpy's BLAS threads would otherwise spin beside the pool's workers for the cores.
    env["OPENBLAS_NUM_THREADS"] = "1"
    out = subprocess.run([sys.executable, __file__, *(arguments or ("worker",))], env=env, capture_output=True,
                         text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def run():
    result = in_child()
    runs, threads, load = result["runs"], result["threads"], result["load"]
    rows = []
    base_seconds, _ = runs["1000x1.0"]
    peer = peer_seconds()
    rows.append({"name": f"all-pairs close approaches, 1,000 LEO over a day, {threads} threads",
                 "ours": f"{base_seconds:.2f} s", "peer": f"{peer:.2f} s", "ratio": peer / base_seconds,
                 "aim": "-", "sizes": f"{runs['1000x1.0'][1]} approaches under 10 km; peer: sgp4.SatrecArray "
                                      f"positions alone every 20 s, 1 thread; load {load:.1f}"})
    for members, days in MEMBER_RUNS[1:]:
        seconds, found = runs[f"{members}x{days}"]
        factor = members / 1000
        # 4x the members at most 6x the time; 20,000 members within a minute.
        aim = "<= 60 s" if members == 20_000 else f"<= {1.5 * factor:.0f}"
        rows.append({"name": f"all-pairs close approaches, {members:,} LEO over a day, {threads} threads",
                     "ours": f"{seconds:.2f} s", "peer": f"{base_seconds:.2f} s", "ratio": seconds / base_seconds,
                     "aim": aim, "sizes": f"{found} approaches; {factor:.0f}x the members (pairs {factor ** 2:.0f}x); "
                                          "peer: the 1,000-member run"})
    for members, days in SPAN_RUNS[1:]:
        seconds, found = runs[f"{members}x{days}"]
        rows.append({"name": f"all-pairs close approaches, 1,000 LEO over {days:.0f} days, {threads} threads",
                     "ours": f"{seconds:.2f} s", "peer": f"{base_seconds:.2f} s", "ratio": seconds / base_seconds,
                     "aim": f"<= {1.25 * days:.2f}", "sizes": f"{found} approaches; peer: the one-day run"})
    geo_base, _ = runs["geo1.0"]
    for years in GEO_YEARS[1:]:
        seconds, _ = runs[f"geo{years}"]
        rows.append({"name": f"all-pairs report of two GEO members over {years:.0f} years",
                     "ours": f"{seconds:.3f} s", "peer": f"{geo_base:.3f} s", "ratio": seconds / geo_base,
                     "aim": f"<= {1.25 * years:.1f}", "sizes": "peer: the one-year run"})
    seconds, found = runs["runaways"]
    rows.append({"name": f"all-pairs close approaches, 1,000 LEO and {RUNAWAYS} runaway sets, {threads} threads",
                 "ours": f"{seconds:.2f} s", "peer": f"{base_seconds:.2f} s", "ratio": seconds / base_seconds,
                 "aim": "<= 3", "sizes": f"{found} approaches; peer: the 1,000 alone; load {load:.1f}"})
    long = in_child("memory", "long")
    first, last = LONG_SPAN
    rows.append({"name": f"all-pairs report of 6 members from {first} to {last}, {long['threads']} threads",
                 "ours": f"{long['seconds']:.1f} s, {long['peak']:.0f} MB peak", "peer": "30 s, 300 MB",
                 "ratio": max(long["seconds"] / 30.0, long["peak"] / 300.0), "aim": "<= 1",
                 "sizes": f"{long['found']} approaches; {long['before']:.0f} MB before the call; "
                          f"load {long['load']:.1f}"})
    wide = in_child("memory", "wide")
    per_pair = (wide["peak"] - wide["before"]) * 1024.0 / max(1, wide["found"])
    rows.append({"name": f"all-pairs report of {WIDE_MEMBERS} LEO at {WIDE_THRESHOLD:,.0f} km, {wide['threads']} threads",
                 "ours": f"{wide['peak']:.0f} MB peak", "peer": "1,000 MB", "ratio": wide["peak"] / 1000.0,
                 "aim": "<= 1", "sizes": f"{wide['found']} approaches, {per_pair:.2f} KB each beyond the "
                                         f"{wide['before']:.0f} MB before; {wide['seconds']:.1f} s; "
                                         f"load {wide['load']:.1f}"})
    return rows


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "worker":
        print(json.dumps(worker()))
    elif len(sys.argv) >= 3 and sys.argv[1] == "memory":
        print(json.dumps(memory_worker(sys.argv[2])))
    else:
        for row in run():
            print(row)
