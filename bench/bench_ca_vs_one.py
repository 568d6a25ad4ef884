"""One satellite screened against a synthetic 2,000-member catalog over one day at 10 km
(Constellation.get_ca_report_vs_one, on every core) against the sgp4 package on one thread: every
member and the satellite every 60 s through SatrecArray, and each member whose closest sample
comes within reach refined by golden-section search on sgp4 positions."""
import math

import numpy as np

from bench_constellation import JD_OF_DS50_ZERO, best_of, common_epoch, constellation_of, synthetic_catalog

MEMBERS = 2000
THRESHOLD = 10.0  # km
PEER_STEP = 60.0  # s
# A pair closer than this at a 60 s sample may dip under the threshold between samples (two
# objects close at up to 15 km/s).
PEER_REACH = THRESHOLD + 0.5 * PEER_STEP * 15.0


def peer_screening(sets, primary, jd):
    """(member index, km) of every member that comes within the threshold of `primary`."""
    from sgp4.api import Satrec, SatrecArray
    satellites = [Satrec.twoline2rv(*s) for s in sets]
    own = Satrec.twoline2rv(*primary)
    seconds = np.arange(0.0, 86400.0 + 0.5, PEER_STEP)
    whole = np.full(seconds.shape, math.floor(jd))
    fraction = (jd - math.floor(jd)) + seconds / 86400.0
    _, positions, _ = SatrecArray(satellites).sgp4(whole, fraction)
    _, own_positions, _ = own.sgp4_array(whole, fraction)
    distances = np.linalg.norm(positions - own_positions[None, :, :], axis=2)
    found = []
    for index in np.flatnonzero(np.nanmin(np.where(np.isfinite(distances), distances, np.inf), axis=1) < PEER_REACH):
        sat = satellites[index]

        def distance(s):
            f = fraction[0] + s / 86400.0
            return math.dist(sat.sgp4(whole[0], f)[1], own.sgp4(whole[0], f)[1])

        best = int(np.nanargmin(distances[index]))
        lo, hi = max(seconds[best] - PEER_STEP, 0.0), min(seconds[best] + PEER_STEP, 86400.0)
        ratio = (math.sqrt(5.0) - 1.0) / 2.0
        for _ in range(40):
            x, y = hi - ratio * (hi - lo), lo + ratio * (hi - lo)
            lo, hi = (lo, y) if distance(x) < distance(y) else (x, hi)
        if distance(lo) < THRESHOLD:
            found.append((int(index), distance(lo)))
    return found


def run(repeats=3):
    from vorantis._vorantis import get_thread_count
    from vorantis._vorantis.bodies import Satellite
    from vorantis._vorantis.elements import TLE
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch, TimeSpan

    sets = synthetic_catalog(MEMBERS)
    constellation = constellation_of(sets)
    jd = common_epoch(sets)
    start = Epoch.from_days_since_1950(jd - JD_OF_DS50_ZERO, TimeSystem.UTC)
    end = start + TimeSpan.from_days(1)
    primary = sets[0]
    satellite = Satellite.from_tle(TLE.from_lines(*primary))
    ours = best_of(lambda: constellation.get_ca_report_vs_one(satellite, start, end, THRESHOLD), repeats)
    found = constellation.get_ca_report_vs_one(satellite, start, end, THRESHOLD).close_approaches
    peer_found = []
    peer = best_of(lambda: peer_found.append(peer_screening(sets, primary, jd)), 1)
    return [{"name": f"one satellite against a catalog over a day, {get_thread_count()} threads",
             "ours": f"{ours * 1e3:.1f} ms", "peer": f"{peer * 1e3:.1f} ms", "ratio": peer / ours, "aim": ">= 1.0",
             "sizes": f"{MEMBERS} members, 10 km; {len(found)} approaches found, peer {len(peer_found[-1])}; "
                      f"peer: sgp4.SatrecArray every 60 s + refinement, 1 thread"}]


if __name__ == "__main__":
    for row in run():
        print(row)
