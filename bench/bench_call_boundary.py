"""Cost of calls through the binding layer on real methods, in interleaved rounds: a vector's
dot product against math.hypot (a C function taking two floats), and one SGP4 state through
Satellite.get_state_at_epoch against sgp4's Satrec.sgp4 (one state per Python call)."""
import math
import statistics
import time

from sgp4.api import Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE, CartesianVector
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch

ISS = ("1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998",
       "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487")
CALLS = 100_000
ROUNDS = 5


def per_call(fn):
    start = time.perf_counter()
    fn()
    return (time.perf_counter() - start) / CALLS


def interleaved(ours, peer, loop):
    ours_t, peer_t = [], []
    for _ in range(ROUNDS):
        overhead = per_call(loop)
        ours_t.append(per_call(ours) - overhead)
        peer_t.append(per_call(peer) - overhead)
    ratios = [a / b for a, b in zip(ours_t, peer_t)]
    return statistics.median(ours_t), statistics.median(peer_t), ratios


def row(name, result, aim, sizes):
    a, b, ratios = result
    return {"name": name, "ours": f"{a * 1e9:.0f} ns", "peer": f"{b * 1e9:.0f} ns", "ratio": statistics.median(ratios),
            "aim": aim, "sizes": f"{sizes}; spread {min(ratios):.2f}-{max(ratios):.2f} over {ROUNDS} rounds"}


def run():
    u, v = CartesianVector(1.0, 2.0, 3.0), CartesianVector(4.0, 5.0, 6.0)
    dot, hypot = u.dot, math.hypot

    def ours_dot():
        for _ in range(CALLS):
            dot(v)

    def peer_hypot():
        for _ in range(CALLS):
            hypot(1.5, 2.5)

    def loop():
        for _ in range(CALLS):
            pass

    satellite = Satellite.from_tle(TLE.from_lines(*ISS))
    satrec = Satrec.twoline2rv(*ISS)
    epochs = [Epoch.from_days_since_1950(25870.0 + i / 1440.0, TimeSystem.UTC) for i in range(CALLS)]
    jd = [(2459151.5, 0.2 + i / 1440.0) for i in range(CALLS)]
    state_at = satellite.get_state_at_epoch
    sgp4 = satrec.sgp4

    def ours_state():
        for e in epochs:
            state_at(e)

    def peer_state():
        for j, f in jd:
            sgp4(j, f)

    def loop_state():
        for _ in epochs:
            pass

    return [
        row("call boundary: CartesianVector.dot vs math.hypot", interleaved(ours_dot, peer_hypot, loop), "<= 1.5",
            f"{CALLS} calls per round, loop overhead removed"),
        row("one state per call: Satellite.get_state_at_epoch vs Satrec.sgp4", interleaved(ours_state, peer_state, loop_state),
            "<= 1.5", f"{CALLS} calls per round, ISS, one-minute steps, loop overhead removed"),
    ]
