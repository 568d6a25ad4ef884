"""Horizon-access reports, minimum elevation 10 degrees, minimum duration 2 minutes, over one day:
- one satellite's passes over 64 ground sites: Satellite.get_observatory_access_report against
  skyfield's find_events doing the same search site by site; ours in a fresh process per thread
  count (the pool's size is fixed when it is first used): one thread, then every core;
- 500 satellites over one site: Constellation.get_horizon_access_report on one thread against a
  short numpy search (SatrecArray positions at the scan's one-minute step, elevations by numpy,
  each crossing refined by false position on the sgp4 package), in interleaved rounds in one process.
Usage beside bench/run.py: python bench/bench_access.py [constellation] (the child this file starts)."""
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


CONSTELLATION_SIZE = 500
CONSTELLATION_SITE = (40.43, -4.25, 0.83)
SCAN_STEP_DAYS = 1.0 / 1440.0  # half the minimum duration, the step our scan takes
WGS72_RADIUS, WGS72_FLATTENING = 6378.135, 1.0 / 298.26


def site_vectors(lat, lon, alt):
    """The site's Earth-fixed position (km) and its geodetic up direction, WGS-72."""
    import numpy as np
    phi, lam = np.radians(lat), np.radians(lon)
    e2 = WGS72_FLATTENING * (2.0 - WGS72_FLATTENING)
    n = WGS72_RADIUS / np.sqrt(1.0 - e2 * np.sin(phi) ** 2)
    position = np.array([(n + alt) * np.cos(phi) * np.cos(lam), (n + alt) * np.cos(phi) * np.sin(lam),
                         (n * (1.0 - e2) + alt) * np.sin(phi)])
    return position, np.array([np.cos(phi) * np.cos(lam), np.cos(phi) * np.sin(lam), np.sin(phi)])


def gmst_1982(jd_ut1):
    """Greenwich mean sidereal angle (radians), the IAU-1982 polynomial SGP4 uses, on arrays."""
    import numpy as np
    t = (jd_ut1 - 2451545.0) / 36525.0
    seconds = -6.2e-6 * t ** 3 + 0.093104 * t ** 2 + (876600.0 * 3600.0 + 8640184.812866) * t + 67310.54841
    return np.remainder(np.radians(seconds / 240.0), 2.0 * np.pi)


def peer_elevations(satrecs, ds50, site):
    """Elevations (degrees) of the satellites at the UTC day counts, UT1 = UTC: rows are satellites."""
    import numpy as np
    from sgp4.api import SatrecArray
    whole = np.floor(ds50)
    _, r, _ = (satrecs if isinstance(satrecs, SatrecArray) else SatrecArray(satrecs)).sgp4(
        whole + JD_OF_DS50_ZERO, ds50 - whole)
    theta = gmst_1982(ds50 + JD_OF_DS50_ZERO)
    c, s_ = np.cos(theta), np.sin(theta)
    position, up = site
    rotate = lambda v: np.stack([c * v[0] - s_ * v[1], s_ * v[0] + c * v[1], np.full_like(theta, v[2])], axis=-1)
    rho = r - rotate(position)
    return np.degrees(np.arcsin(np.einsum("stk,tk->st", rho, rotate(up)) / np.linalg.norm(rho, axis=2)))


def peer_constellation_passes(satrecs, array, t0, site, rounds=6):
    """The numpy search: elevations at every scan step, sign changes bracketed, each bracket closed
    by false position (Illinois), one sgp4 call per satellite and round; passes of 2 minutes and more."""
    import numpy as np
    ds50 = t0 + SCAN_STEP_DAYS * np.arange(1441)
    above = peer_elevations(array, ds50, site) - MIN_EL
    sat, step = np.nonzero(np.signbit(above[:, :-1]) != np.signbit(above[:, 1:]))
    lo, hi = ds50[step], ds50[step + 1]
    f_lo, f_hi = above[sat, step], above[sat, step + 1]
    rising = f_hi > 0.0
    order = np.argsort(sat, kind="stable")
    groups = np.split(order, np.flatnonzero(np.diff(sat[order])) + 1) if len(order) else []
    for _ in range(rounds):
        t = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
        f = np.empty_like(t)
        for members in groups:
            f[members] = peer_elevations([satrecs[sat[members[0]]]], t[members], site)[0] - MIN_EL
        low_side = np.signbit(f) == np.signbit(f_lo)
        lo, f_lo = np.where(low_side, t, lo), np.where(low_side, f, f_lo * np.where(low_side, 1.0, 0.5))
        hi, f_hi = np.where(low_side, hi, t), np.where(low_side, f_hi * 0.5, f)
    crossing = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
    # A satellite up at the start opens a pass there; one up all day with no crossing is one pass.
    up_at_start = above[:, 0] >= 0.0
    passes = int(np.count_nonzero(up_at_start & ~np.isin(np.arange(len(satrecs)), sat)))
    for members in groups:
        rise = t0 if up_at_start[sat[members[0]]] else None
        for k in members:
            if rising[k]:
                rise = crossing[k]
            elif rise is not None:
                passes += (crossing[k] - rise) * 1440.0 >= 2.0
                rise = None
    return passes


def constellation_worker(rounds=9):
    """Ours and the peer, interleaved in this one-thread process; prints one JSON line."""
    from sgp4.api import WGS72, Satrec, SatrecArray

    import vorantis._vorantis as root
    from bench_constellation import constellation_of, synthetic_catalog
    from interleaved_rounds import interleaved
    from vorantis._vorantis.bodies import Observatory
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch, TimeSpan

    sets = synthetic_catalog(CONSTELLATION_SIZE)
    constellation = constellation_of(sets)
    satrecs = [Satrec.twoline2rv(*lines, WGS72) for lines in sets]
    array = SatrecArray(satrecs)
    t0 = max(epoch_ds50(*lines) for lines in sets)
    observatory = Observatory(*CONSTELLATION_SITE)
    site = site_vectors(*CONSTELLATION_SITE)
    span = (Epoch.from_days_since_1950(t0, TimeSystem.UTC), Epoch.from_days_since_1950(t0 + 1.0, TimeSystem.UTC))
    ours = lambda: constellation.get_horizon_access_report(observatory, *span, MIN_EL, TimeSpan.from_minutes(2))
    result = interleaved(ours, lambda: peer_constellation_passes(satrecs, array, t0, site), rounds)
    result.update(threads=root.get_thread_count(), passes=len(ours().accesses),
                  peer_passes=int(peer_constellation_passes(satrecs, array, t0, site)))
    print(json.dumps(result))


def constellation_row():
    from interleaved_rounds import spread_text
    env = dict(os.environ, VORANTIS_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    out = subprocess.run([sys.executable, __file__, "constellation"], env=env, capture_output=True, text=True,
                         check=True).stdout
    result = json.loads(out.strip().splitlines()[-1])
    return {"name": f"passes of {CONSTELLATION_SIZE} satellites over one site in a day, 1 thread",
            "ours": format_time(result["ours"]), "peer": format_time(result["peer"]), "ratio": result["ratio"],
            "aim": ">= 1.5",
            "sizes": f"{CONSTELLATION_SIZE} sets made from the sample sets x 1 site x 1 day; passes {result['passes']} "
                     f"(peer {result['peer_passes']}); {spread_text(result)}; peer: sgp4.SatrecArray + numpy"}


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
    rows.append(constellation_row())
    return rows


if __name__ == "__main__":
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    if sys.argv[1:] == ["constellation"]:
        constellation_worker()
    else:
        for row in run():
            print(row)
