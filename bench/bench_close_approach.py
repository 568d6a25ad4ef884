"""The closest approach of two satellites over one day, on one thread: Satellite.get_close_approach
(ten-minute ephemerides, every minimum refined) against the sgp4 package's array propagation of
both satellites every second, the closest sample then refined by golden-section search."""
import math
import time
from pathlib import Path

import numpy as np
from sgp4.api import Satrec

from timing import best_per_call, format_time

ROOT = Path(__file__).resolve().parent.parent
TLE_FILE = ROOT / "examples" / "data" / "sample_tles.txt"
JD_OF_DS50_ZERO = 2433281.5


def first_two_sets():
    lines = [l.rstrip("\r\n") for l in TLE_FILE.read_text().splitlines()]
    pairs = [(a, b) for a, b in zip(lines, lines[1:]) if a.startswith("1 ") and b.startswith("2 ")]
    return pairs[0], pairs[1]


def peer_closest_approach(a, b, start_jd, seconds):
    grid = np.arange(0.0, seconds + 0.5, 1.0)
    jd = np.full(grid.shape, math.floor(start_jd))
    fr = (start_jd - math.floor(start_jd)) + grid / 86400.0
    _, ra, _ = a.sgp4_array(jd, fr)
    _, rb, _ = b.sgp4_array(jd, fr)
    best = int(np.linalg.norm(ra - rb, axis=1).argmin())

    def distance(s):
        f = fr[0] + s / 86400.0
        return math.dist(a.sgp4(jd[0], f)[1], b.sgp4(jd[0], f)[1])

    lo, hi, ratio = max(best - 1.0, 0.0), min(best + 1.0, seconds), (math.sqrt(5.0) - 1.0) / 2.0
    for _ in range(40):
        x, y = hi - ratio * (hi - lo), lo + ratio * (hi - lo)
        lo, hi = (lo, y) if distance(x) < distance(y) else (x, hi)
    return lo, distance(lo)


def run(repeats=5):
    from vorantis._vorantis.bodies import Satellite
    from vorantis._vorantis.elements import TLE
    from vorantis._vorantis.enums import TimeSystem
    from vorantis._vorantis.time import Epoch

    (a1, a2), (b1, b2) = first_two_sets()
    a, b = Satellite.from_tle(TLE.from_lines(a1, a2)), Satellite.from_tle(TLE.from_lines(b1, b2))
    start = max(a.keplerian_state.epoch.days_since_1950, b.keplerian_state.epoch.days_since_1950)
    span = (Epoch.from_days_since_1950(start, TimeSystem.UTC), Epoch.from_days_since_1950(start + 1.0, TimeSystem.UTC))

    def ours(calls):
        for _ in range(calls):
            found = a.get_close_approach(b, *span, 1e6)
        return found

    sa, sb = Satrec.twoline2rv(a1, a2), Satrec.twoline2rv(b1, b2)

    def peer(calls):
        for _ in range(calls):
            peer_closest_approach(sa, sb, start + JD_OF_DS50_ZERO, 86400.0)

    ours_time = best_per_call(ours, 20, repeats)
    peer_time = best_per_call(peer, 1, repeats)
    found = ours(1)
    seconds, distance = peer_closest_approach(sa, sb, start + JD_OF_DS50_ZERO, 86400.0)
    agreement = (f"distance {abs(found.distance - distance) * 1e3:.1f} m, "
                 f"epoch {abs((found.epoch.days_since_1950 - start) * 86400.0 - seconds):.2f} s apart")
    return [{"name": "closest approach of a pair over a day, 1 thread", "ours": format_time(ours_time),
             "peer": format_time(peer_time), "ratio": peer_time / ours_time, "aim": ">= 1.0",
             "sizes": f"2 sets, 1 day; peer: sgp4 arrays every 1 s + refinement; {agreement}"}]
