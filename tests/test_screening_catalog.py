"""The all-pairs close-approach report on whole catalogs, against a brute force with the sgp4
package: every pair sampled every 20 s over the day, each near sample refined on sgp4's own
positions. The report must hold the same pairs, each at its closest approach."""
import math

import numpy as np
import pytest
from sgp4.api import Satrec, SatrecArray

from vorantis._vorantis.bodies import Constellation
from vorantis._vorantis.catalogs import TLECatalog
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan

from catalog_population import higher_orbits, leo_population, shell_population
from conftest import utc

JD_OF_DS50_ZERO = 2433281.5
SAMPLE_SECONDS = 20.0
THRESHOLD = 10.0      # km
# The reported distance, and SGP4's distance at the reported epoch, are the closest approach's to
# a centimetre: minima are placed on SGP4's own distance, not on the ten-minute ephemerides, whose
# interpolation strays up to a few tens of metres from SGP4 in low orbit, nor on the root of r.v,
# which SGP4's velocities (not quite the rate of its positions) move a minute and a metre or two
# away from the closest positions of a co-located geostationary pair.
EPOCH_TOLERANCE = 1e-5     # km
DISTANCE_TOLERANCE = 1e-5  # km


def constellation_of(sets):
    catalog = TLECatalog()
    for lines in sets:
        catalog.add(TLE.from_lines(*lines))
    return Constellation.from_tle_catalog(catalog)


def sgp4_distance(a, b, t):
    """km between the sgp4 positions of a and b at the UTC day count t."""
    jd, fr = JD_OF_DS50_ZERO + math.floor(t), t - math.floor(t)
    return math.dist(a.sgp4(jd, fr)[1], b.sgp4(jd, fr)[1])


def refined_minimum(a, b, lo, hi):
    """(km, ds50) of the smallest sgp4 distance between a and b over [lo, hi] (ds50), golden section."""
    def distance(t):
        return sgp4_distance(a, b, t)

    ratio = (math.sqrt(5.0) - 1.0) / 2.0
    x, y = hi - ratio * (hi - lo), lo + ratio * (hi - lo)
    dx, dy = distance(x), distance(y)
    for _ in range(50):
        if dx < dy:
            hi, y, dy = y, x, dx
            x = hi - ratio * (hi - lo)
            dx = distance(x)
        else:
            lo, x, dx = x, y, dy
            y = lo + ratio * (hi - lo)
            dy = distance(y)
    ends = [(distance(lo), lo), (distance(hi), hi), (dx, x), (dy, y)]
    return min(ends)


def brute_force(sets, start, end, threshold):
    """{(i, j): km} of every pair (set indices, i < j) whose sgp4 distance falls under the threshold
    over [start, end] (ds50), at its closest. Every pair is looked at, at every sample: the pairs
    near enough for the straight line between samples to bring them within reach of the threshold
    are found with the positions sorted along x (a pair closer than R is closer than R in x), then
    each such sample is refined on sgp4 itself."""
    satrecs = [Satrec.twoline2rv(*lines) for lines in sets]
    seconds = np.arange(0.0, (end - start) * 86400.0 + 1e-6, SAMPLE_SECONDS)
    times = np.append(start + seconds / 86400.0, end) if seconds[-1] < (end - start) * 86400.0 - 1e-6 else \
        start + seconds / 86400.0
    whole = np.floor(times)
    errors, r, v = SatrecArray(satrecs).sgp4(JD_OF_DS50_ZERO + whole, times - whole)
    assert not errors.any()
    half = SAMPLE_SECONDS / 2.0
    # Straight lines over half a sample either side, bent by gravity by at most a few hundred metres.
    reach = threshold + 1.0
    fastest = np.linalg.norm(v, axis=2).max()
    radius = reach + 2.0 * fastest * half
    order = np.argsort(r[:, :, 0], axis=0)
    xs = np.take_along_axis(r[:, :, 0], order, axis=0)
    candidates = {}
    for k in range(1, len(sets)):
        near = xs[k:] - xs[:-k] < radius
        if not near.any():
            break
        rows, columns = np.nonzero(near)
        i, j = order[rows, columns], order[rows + k, columns]
        dr = r[j, columns] - r[i, columns]
        dv = v[j, columns] - v[i, columns]
        tau = np.clip(-np.einsum("ij,ij->i", dr, dv) / np.maximum(np.einsum("ij,ij->i", dv, dv), 1e-300),
                      -half, half)
        closest = np.linalg.norm(dr + dv * tau[:, None], axis=1)
        kept = closest < reach
        for a, b, m, d in zip(i[kept], j[kept], columns[kept], closest[kept]):
            candidates.setdefault((min(a, b), max(a, b)), {})[m] = d
    # Each kept sample whose straight-line estimate is the lowest among its neighbours is refined
    # on sgp4 over the samples either side and half a step more (the minimum it stands for lies
    # within half a step of it or of a neighbour).
    best = {}
    for (a, b), samples in candidates.items():
        for m, d in samples.items():
            if d > samples.get(m - 1, math.inf) or d > samples.get(m + 1, math.inf):
                continue
            lo = max(start, times[m] - 3.0 * half / 86400.0)
            hi = min(end, times[m] + 3.0 * half / 86400.0)
            distance, _ = refined_minimum(satrecs[a], satrecs[b], lo, hi)
            best[(int(a), int(b))] = min(distance, best.get((int(a), int(b)), math.inf))
    return {pair: d for pair, d in best.items() if d < threshold + DISTANCE_TOLERANCE}


CATALOGS = {
    "600 low orbits": lambda: leo_population(600, seed=5),
    "mixed": lambda: leo_population(420, seed=6) + higher_orbits(60, seed=7),
    "shell, train and transfer orbits": lambda: shell_population(12, 30, seed=11) + leo_population(150, seed=12),
}


@pytest.mark.parametrize("name", CATALOGS)
def test_report_equals_a_brute_force_with_the_sgp4_package(name, no_key_leaks):
    sets = CATALOGS[name]()
    constellation = constellation_of(sets)
    numbers = {int(line_1[2:7]): k for k, (line_1, _) in enumerate(sets)}
    members = {key: constellation[key] for key in constellation.keys()}
    index = {member.id: numbers[member.norad_id] for member in members.values()}
    start = min(member.keplerian_state.epoch.days_since_1950 for member in members.values())
    end = start + 1.0
    del members
    report = constellation.get_ca_report_vs_many(utc(start), utc(end), THRESHOLD)
    ours, at_epoch = {}, {}
    satrecs = [Satrec.twoline2rv(*lines) for lines in sets]
    for approach in report.close_approaches:
        pair = tuple(sorted((index[approach.primary_id], index[approach.secondary_id])))
        assert pair not in ours  # each pair once
        ours[pair] = approach.distance
        at_epoch[pair] = sgp4_distance(satrecs[pair[0]], satrecs[pair[1]], approach.epoch.days_since_1950)
    expected = brute_force(sets, start, end, THRESHOLD)
    assert len(expected) > 30
    # A pair within a few metres of the threshold may fall on either side of it.
    sure = {pair for pair, d in expected.items() if d < THRESHOLD - DISTANCE_TOLERANCE}
    assert sure <= set(ours), f"missed: {sorted(sure - set(ours))}"
    assert set(ours) <= set(expected), f"not real: {sorted(set(ours) - set(expected))}"
    off = {pair: (ours[pair], expected[pair]) for pair in ours if abs(ours[pair] - expected[pair]) > DISTANCE_TOLERANCE}
    assert not off, f"distances off by more than the tolerance: {off}"
    elsewhere = {pair: (at_epoch[pair], expected[pair]) for pair in ours
                 if abs(at_epoch[pair] - expected[pair]) > EPOCH_TOLERANCE}
    assert not elsewhere, f"epochs away from the closest approach: {elsewhere}"


THREAD_RUN = """
import sys
sys.path.insert(0, {tests!r})
import test_screening_catalog as t
from catalog_population import higher_orbits, leo_population
from conftest import utc
c = t.constellation_of(leo_population(300, seed=8) + higher_orbits(30, seed=9))
start = min(c[key].keplerian_state.epoch.days_since_1950 for key in c.keys())
# The members' ids, and so the map's order, are new in every process: each pair is named by its
# satellite numbers, in ascending order.
lines = [(*sorted((c[a.primary_id].norad_id, c[a.secondary_id].norad_id)), a.epoch.days_since_1950.hex(),
          a.distance.hex()) for a in c.get_ca_report_vs_many(utc(start), utc(start + 1.0), 20.0).close_approaches]
print("\\n".join(" ".join(map(str, line)) for line in sorted(lines)))
"""


def test_report_is_bit_identical_on_one_and_on_eight_threads():
    from pathlib import Path
    from conftest import run_python
    code = THREAD_RUN.format(tests=str(Path(__file__).resolve().parent))
    outputs = [run_python(code, env={"VORANTIS_NUM_THREADS": n}).stdout for n in ("1", "8")]
    assert outputs[0] == outputs[1]
    assert len(outputs[0].splitlines()) > 20
