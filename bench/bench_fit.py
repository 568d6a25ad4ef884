"""Batch least-squares orbit fit: time per iteration of BatchLeastSquares.iterate() on 2,000
range-and-angles observations of a LEO and of a MEO satellite from three sites, against the same
Gauss-Newton iteration written with the sgp4 package and numpy (SatrecArray propagating the nominal
and six perturbed element sets at every observation time, finite-difference partials, weighted
normal equations), in interleaved rounds on one thread. Also how the time per iteration grows with
the number of observations: the slope of log(time) against log(count)."""
import math
import time

import numpy as np
from sgp4.api import WGS72, Satrec, SatrecArray

from interleaved_rounds import interleaved, spread_text
from timing import format_time
from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, CartesianVector, TopocentricElements
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.time import Epoch

JD_OF_DS50_ZERO = 2433281.5
LEO = ("1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998",
       "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487")
MEO = ("1 24876U 97035A   20300.06749420 -.00000003  00000-0  00000-0 0  9992",
       "2 24876  55.4577 179.0569 0045069  58.5981 301.9187  2.00561773170636")
SITES = [(28.5, -80.6, 0.0), (-31.9, 115.9, 0.1), (40.4, -4.2, 0.7)]
COUNTS = [250, 500, 1000, 2000, 4000]
ANGULAR_NOISE, RANGE_NOISE = 0.005, 0.02


def observation_geometry(satrec, step_seconds=30.0, days=2.0):
    """(ds50, observer position, ra, dec, range) every step while the satellite is 10 degrees up."""
    start = satrec.jdsatepoch - JD_OF_DS50_ZERO + satrec.jdsatepochF
    rows = []
    for site in (Observatory(*s) for s in SITES):
        for k in range(int(days * 86400 / step_seconds)):
            ds50 = start + k * step_seconds / 86400.0
            p = site.get_state_at_epoch(Epoch.from_days_since_1950(ds50, TimeSystem.UTC)).position
            observer = np.array([p.x, p.y, p.z])
            _, r, _ = satrec.sgp4(JD_OF_DS50_ZERO + math.floor(ds50), ds50 - math.floor(ds50))
            rho = np.array(r) - observer
            distance = np.linalg.norm(rho)
            if np.dot(rho, observer) < math.sin(math.radians(10.0)) * distance * np.linalg.norm(observer):
                continue
            rows.append((ds50, observer, math.degrees(math.atan2(rho[1], rho[0])) % 360.0,
                         math.degrees(math.asin(rho[2] / distance)), distance))
    rows.sort(key=lambda row: row[0])
    return rows


def evenly(rows, count):
    return [rows[int(i * len(rows) / count)] for i in range(count)]


def our_estimator(lines, rows):
    sensor = Sensor(ANGULAR_NOISE)
    sensor.range_noise = RANGE_NOISE
    observations = []
    for ds50, observer, ra, dec, distance in rows:
        seen = TopocentricElements(ra, dec)
        seen.range = distance
        observations.append(Observation(sensor, Epoch.from_days_since_1950(ds50, TimeSystem.UTC), seen,
                                        CartesianVector(*observer)))
    return BatchLeastSquares(observations, Satellite.from_tle(TLE.from_lines(*lines)))


def our_iteration_time(rows, repeats):
    estimator = our_estimator(MEO, rows)
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter()
        estimator.iterate()
        best = min(best, time.perf_counter() - start)
    return best


def peer_iteration(satrec, rows):
    """One Gauss-Newton iteration with the sgp4 package and numpy, in the package's own elements."""
    names = ["ecco", "argpo", "inclo", "mo", "no_kozai", "nodeo"]
    steps = [1e-6, 1e-6, 1e-6, 1e-6, 1e-10, 1e-6]
    epoch = satrec.jdsatepoch - JD_OF_DS50_ZERO + satrec.jdsatepochF
    sets = [satrec]
    for name, step in zip(names, steps):
        values = {n: getattr(satrec, n) for n in names}
        values[name] += step
        s = Satrec()
        s.sgp4init(WGS72, "i", satrec.satnum, epoch, satrec.bstar, satrec.ndot, satrec.nddot,
                   *[values[n] for n in names])
        sets.append(s)
    ds50 = np.array([row[0] for row in rows])
    observers = np.array([row[1] for row in rows])
    measured = np.array([[row[2], row[3], row[4]] for row in rows])
    _, r, _ = SatrecArray(sets).sgp4(np.floor(ds50) + JD_OF_DS50_ZERO, ds50 - np.floor(ds50))
    rho = r - observers[None, :, :]
    distance = np.linalg.norm(rho, axis=2)
    predicted = np.stack([np.degrees(np.arctan2(rho[..., 1], rho[..., 0])) % 360.0,
                          np.degrees(np.arcsin(rho[..., 2] / distance)), distance], axis=2)
    differences = predicted[1:] - predicted[0]
    differences[..., 0] = (differences[..., 0] + 180.0) % 360.0 - 180.0
    h = (differences.reshape(6, -1) / np.array(steps)[:, None]).T
    residuals = measured - predicted[0]
    residuals[:, 0] = (residuals[:, 0] + 180.0) % 360.0 - 180.0
    w = np.tile([ANGULAR_NOISE ** -2, ANGULAR_NOISE ** -2, RANGE_NOISE ** -2], len(rows))
    a = h.T * w
    return np.linalg.solve(a @ h, a @ residuals.reshape(-1))


def peer_iteration_time(satrec, rows, repeats):
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter()
        peer_iteration(satrec, rows)
        best = min(best, time.perf_counter() - start)
    return best


def slope(counts, times):
    return float(np.polyfit(np.log(counts), np.log(times), 1)[0])


def iteration_row(name, lines, rows):
    """Our iteration against the peer's on the same 2,000 observations, interleaved."""
    satrec = Satrec.twoline2rv(*lines, WGS72)
    rows = evenly(rows, 2000)
    estimator = our_estimator(lines, rows)
    result = interleaved(estimator.iterate, lambda: peer_iteration(satrec, rows))
    return {"name": f"orbit fit, time per iteration, 2000 obs, {name}, 1 thread", "ours": format_time(result["ours"]),
            "peer": format_time(result["peer"]), "ratio": result["ratio"], "aim": ">= 1.2",
            "sizes": f"RA/Dec/range from 3 sites, 6 elements; {spread_text(result)}; peer: sgp4.SatrecArray + numpy"}


def run(repeats=5):
    leo = iteration_row("LEO", LEO, observation_geometry(Satrec.twoline2rv(*LEO, WGS72), step_seconds=5.0))
    satrec = Satrec.twoline2rv(*MEO, WGS72)
    rows = observation_geometry(satrec)
    meo = iteration_row("MEO", MEO, rows)
    counts = [c for c in COUNTS if c <= len(rows)]
    ours = [our_iteration_time(evenly(rows, c), repeats) for c in counts]
    peer = [peer_iteration_time(satrec, evenly(rows, c), repeats) for c in counts]
    return [
        leo, meo,
        {"name": "orbit fit, growth exponent of time per iteration", "ours": f"{slope(counts, ours):.2f}",
         "peer": f"{slope(counts, peer):.2f}", "ratio": slope(counts, ours) / slope(counts, peer), "aim": "~1 (linear)",
         "sizes": "obs " + ", ".join(f"{c}: {format_time(t)}" for c, t in zip(counts, ours))},
    ]


if __name__ == "__main__":
    for row in run():
        print(row)
