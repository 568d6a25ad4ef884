"""One satellite's passes over 64 ground sites in one day: Satellite.get_observatory_access_report
(minimum elevation 10 degrees, minimum duration 2 minutes) against skyfield's find_events doing the
same search site by site. Ours runs in a fresh process per thread count (the pool's size is fixed
when it is first used): one thread, then every core."""
import json
import os
import subprocess
import sys
from pathlib import Path

from timing import best_per_call, format_time

ROOT = Path(__file__).resolve().parent.parent
TLE_FILE = ROOT / "examples" / "data" / "sample_tles.txt"
JD_OF_DS50_ZERO = 2433281.5
TT_MINUS_UTC = 69.184
SITE_COUNT = 64
MIN_EL = 10.0


def iss_lines():
    lines = [l.rstrip() for l in TLE_FILE.read_text().splitlines() if l.strip()]
    return lines[0], lines[1], lines[2]


def sites():
    """64 sites spread over the globe between 70 S and 70 N."""
    return [(-70.0 + 140.0 * (i % 8) / 7.0, -180.0 + 45.0 * (i // 8) + 5.0 * (i % 8), 0.1 * (i % 3))
            for i in range(SITE_COUNT)]


def epoch_ds50(line_1, line_2):
    from sgp4.api import Satrec
    satrec = Satrec.twoline2rv(line_1, line_2)
    return satrec.jdsatepoch + satrec.jdsatepochF - JD_OF_DS50_ZERO


OURS = """
import json, sys
sys.path.insert(0, sys.argv[1])
import vorantis._vorantis as root
from vorantis._vorantis.bodies import Observatory, Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch, TimeSpan
from timing import best_per_call
from bench_access import MIN_EL, iss_lines, sites
iss = Satellite.from_tle(TLE.from_lines(*iss_lines()))
t0 = iss.keplerian_state.epoch.days_since_1950
observatories = [Observatory(*s) for s in sites()]
span = (Epoch.from_days_since_1950(t0, TimeSystem.UTC), Epoch.from_days_since_1950(t0 + 1.0, TimeSystem.UTC))
def ours(calls):
    for _ in range(calls):
        report = iss.get_observatory_access_report(observatories, *span, MIN_EL, TimeSpan.from_minutes(2))
    return report
seconds = best_per_call(ours, 3, int(sys.argv[2]))
print(json.dumps({"seconds": seconds, "threads": root.get_thread_count(), "passes": len(ours(1).accesses)}))
"""


def ours_in_process(threads, repeats):
    env = dict(os.environ, VORANTIS_NUM_THREADS=str(threads))
    out = subprocess.run([sys.executable, "-c", OURS, str(Path(__file__).resolve().parent), str(repeats)], env=env,
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def peer_passes(ts, satellite, topos_list, t0):
    count = 0
    start = ts.tt_jd(t0 + JD_OF_DS50_ZERO + TT_MINUS_UTC / 86400.0)
    end = ts.tt_jd(t0 + 1.0 + JD_OF_DS50_ZERO + TT_MINUS_UTC / 86400.0)
    for topos in topos_list:
        times, events = satellite.find_events(topos, start, end, altitude_degrees=MIN_EL)
        rise = None
        for t, event in zip(times.tt, events):
            if event == 0:
                rise = t
            elif event == 2 and rise is not None:
                count += (t - rise) * 1440.0 >= 2.0
                rise = None
    return count


def run(repeats=3):
    from skyfield.api import EarthSatellite, load
    from skyfield.toposlib import Geoid

    name, line_1, line_2 = iss_lines()
    ts = load.timescale(delta_t=TT_MINUS_UTC)
    satellite = EarthSatellite(line_1, line_2, name, ts)
    wgs72 = Geoid("WGS72", 6378135.0, 298.26)
    topos_list = [wgs72.latlon(lat, lon, elevation_m=alt * 1000.0) for lat, lon, alt in sites()]
    t0 = epoch_ds50(line_1, line_2)
    peer_time = best_per_call(lambda calls: [peer_passes(ts, satellite, topos_list, t0) for _ in range(calls)], 1,
                              repeats)
    peer_count = peer_passes(ts, satellite, topos_list, t0)
    rows = []
    for threads in (1, os.cpu_count() or 1):
        ours = ours_in_process(threads, repeats)
        threads_text = "1 thread" if ours["threads"] == 1 else f"{ours['threads']} threads"
        rows.append({"name": f"passes of one satellite over 64 sites in a day, {threads_text}",
                     "ours": format_time(ours["seconds"]), "peer": format_time(peer_time),
                     "ratio": peer_time / ours["seconds"], "aim": ">= 1.0",
                     "sizes": f"1 set x 64 sites x 1 day; passes {ours['passes']} (skyfield {peer_count}); "
                              f"peer: skyfield find_events, 1 thread"})
    return rows
