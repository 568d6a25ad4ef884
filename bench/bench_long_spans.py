"""Long spans: what one call costs per point or per year as its span grows, against the same call
over a short span in the same run.
- Satellite.get_ephemeris of one LEO satellite at one-minute steps over 50 and 1,600 days, each
  against the sgp4 package's SatrecArray over the same times (interleaved rounds, median), and the
  cost per point at 1,600 days against 50 days (the store takes each block in time linear in the
  block, whatever it already holds).
- Constellation.get_ca_report_vs_one of 6 members over 171 years against the same over 10.7 years
  (each in a process of its own, on every core): seconds per year of span and peak resident
  memory, which must stay flat (the search works through the span a block of samples at a time).
Usage beside bench/run.py: python bench/bench_long_spans.py [vs-one YEARS] (the worker this file
starts)."""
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
from bench_constellation import JD_OF_DS50_ZERO, sample_sets  # noqa: E402

EPHEMERIS_DAYS = (50, 1600)
ROUNDS = 5
VS_ONE_YEARS = (10.6875, 171.0)  # 1/16 of the long span, and the long span
VS_ONE_MEMBERS = 6


def leo_sets():
    """The sample sets below 2,000 km (mean motion above 11.25 revolutions a day)."""
    return [s for s in sample_sets() if float(s[1][52:63]) > 11.25]


def ephemeris_rows():
    from sgp4.api import Satrec, SatrecArray
    from vorantis._vorantis.bodies import Satellite
    from vorantis._vorantis.elements import TLE
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch, TimeSpan

    line_1, line_2 = leo_sets()[0]
    satellite = Satellite.from_tle(TLE.from_lines(line_1, line_2))
    array = SatrecArray([Satrec.twoline2rv(line_1, line_2)])
    ds50 = satellite.keplerian_state.epoch.days_since_1950
    start = Epoch.from_days_since_1950(ds50, TimeSystem.UTC)
    per_point = {}
    rows = []
    for days in EPHEMERIS_DAYS:
        points = days * 1440 + 1
        end = start + TimeSpan.from_days(days)
        jd = np.full(points, ds50 + JD_OF_DS50_ZERO)
        fr = np.arange(points) / 1440.0
        # Every round takes as many points for the short span as for the long one: the short call
        # is repeated.
        calls = max(1, EPHEMERIS_DAYS[-1] // days)
        ours, peer = [], []
        for _ in range(ROUNDS):
            t = time.perf_counter()
            for _ in range(calls):
                ephemeris = satellite.get_ephemeris(start, end, TimeSpan.from_minutes(1))
                del ephemeris
            ours.append((time.perf_counter() - t) / calls)
            t = time.perf_counter()
            for _ in range(calls):
                array.sgp4(jd, fr)
            peer.append((time.perf_counter() - t) / calls)
        per_point[days] = statistics.median(ours) / points
        ratios = [p / o for o, p in zip(ours, peer)]
        rows.append({"name": f"one satellite's ephemeris over {days:,} days at 1 min, per point",
                     "ours": f"{per_point[days] * 1e9:.0f} ns", "peer": f"{statistics.median(peer) / points * 1e9:.0f} ns",
                     "ratio": statistics.median(ratios), "aim": ">= 1.0",
                     "sizes": f"{points:,} points, spread {min(ratios):.2f}-{max(ratios):.2f} over {ROUNDS} rounds; "
                              f"peer: sgp4.SatrecArray over the same times, 1 thread"})
    long_days, short_days = EPHEMERIS_DAYS[-1], EPHEMERIS_DAYS[0]
    rows.append({"name": f"one satellite's ephemeris per point, {short_days:,} days vs {long_days:,} days",
                 "ours": f"{per_point[long_days] * 1e9:.0f} ns", "peer": f"{per_point[short_days] * 1e9:.0f} ns",
                 "ratio": per_point[short_days] / per_point[long_days], "aim": ">= 0.67",
                 "sizes": f"ours at {long_days:,} days against ours at {short_days:,} days (within 1.5x), "
                          f"load average {os.getloadavg()[0]:.1f}"})
    return rows


def vs_one_worker(years):
    """Prints seconds and peak resident KB of one report over `years` centred on the members' epochs."""
    from vorantis._vorantis.bodies import Constellation, Satellite
    from vorantis._vorantis.elements import TLE
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch

    sets = leo_sets()[:VS_ONE_MEMBERS]
    constellation = Constellation()
    for k, (line_1, line_2) in enumerate(sets):
        constellation.add(str(k), Satellite.from_tle(TLE.from_lines(line_1, line_2)))
    primary = Satellite.from_tle(TLE.from_lines(*sets[1]))
    middle = primary.keplerian_state.epoch.days_since_1950
    half = years * 365.25 / 2
    start = Epoch.from_days_since_1950(middle - half, TimeSystem.UTC)
    end = Epoch.from_days_since_1950(middle + half, TimeSystem.UTC)
    before_kb = status_kb("VmRSS")
    t = time.perf_counter()
    report = constellation.get_ca_report_vs_one(primary, start, end, 5000.0)
    seconds = time.perf_counter() - t
    # The high-water mark of this process image: getrusage's maximum would carry the parent's
    # over from before the exec.
    peak_kb = status_kb("VmHWM")
    print(json.dumps({"seconds": seconds, "peak_kb": peak_kb, "call_kb": peak_kb - before_kb,
                      "approaches": len(report.close_approaches)}))


def status_kb(field):
    for line in Path("/proc/self/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def vs_one_rows():
    runs = {}
    for years in VS_ONE_YEARS:
        out = subprocess.run([sys.executable, __file__, "vs-one", str(years)], capture_output=True, text=True,
                             check=True)
        runs[years] = json.loads(out.stdout.strip().splitlines()[-1])
    short, long_ = VS_ONE_YEARS
    per_year = {y: runs[y]["seconds"] / y for y in VS_ONE_YEARS}
    sizes = (f"{VS_ONE_MEMBERS} LEO members, 5,000 km, {runs[long_]['approaches']} approaches; "
             f"load average {os.getloadavg()[0]:.1f}")
    return [
        {"name": f"report vs one over {long_:g} years, seconds per year",
         "ours": f"{runs[long_]['seconds']:.1f} s", "peer": f"{runs[short]['seconds']:.2f} s",
         "ratio": per_year[short] / per_year[long_], "aim": ">= 0.8",
         "sizes": f"against ours over {short:g} years (cost linear in the span); " + sizes},
        {"name": f"report vs one over {long_:g} years, peak memory",
         "ours": f"{runs[long_]['peak_kb'] / 1024:.0f} MB", "peer": f"{runs[short]['peak_kb'] / 1024:.0f} MB",
         "ratio": runs[short]["peak_kb"] / runs[long_]["peak_kb"], "aim": ">= 0.8",
         "sizes": f"peak resident memory of the process against ours over {short:g} years (flat in the span); "
                  f"the call's own rise above the process before it {runs[long_]['call_kb'] / 1024:.0f} MB "
                  f"({runs[short]['call_kb'] / 1024:.0f} MB over {short:g} years)"},
    ]


def run():
    return ephemeris_rows() + vs_one_rows()


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "vs-one":
        vs_one_worker(float(sys.argv[2]))
    else:
        for row in run():
            print(row)
