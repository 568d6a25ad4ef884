"""SGP4 states of generated element sets against the sgp4 package, over ten days: LEO,
sun-synchronous, MEO, GEO, Molniya, near-parabolic and decaying orbits. Both read the same lines,
which are written here independently of the library's own TLE writer."""
import math
import random

import pytest
from sgp4.api import Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch

from tle_fields import tle_lines


def mean_motion_of(semi_major_axis_km):
    mu = 398600.8
    return math.sqrt(mu / semi_major_axis_km ** 3) * 86400.0 / (2.0 * math.pi)


def generated_sets():
    rng = random.Random(20261215)
    sets = []
    kinds = {
        "leo": lambda: dict(n=rng.uniform(14.0, 16.0), e=rng.uniform(0.0, 0.02), i=rng.uniform(0.0, 100.0),
                            bstar=rng.uniform(0.0, 2e-4)),
        "sun-synchronous": lambda: dict(n=rng.uniform(14.0, 15.0), e=rng.uniform(0.0, 0.005),
                                        i=rng.uniform(97.0, 99.0), bstar=rng.uniform(0.0, 1e-4)),
        "meo": lambda: dict(n=rng.uniform(1.9, 2.2), e=rng.uniform(0.0, 0.02), i=rng.uniform(50.0, 65.0),
                            bstar=0.0),
        "geo": lambda: dict(n=rng.uniform(1.0, 1.0055), e=rng.uniform(0.0, 0.001), i=rng.uniform(0.0, 5.0),
                            bstar=0.0),
        "molniya": lambda: dict(n=rng.uniform(2.0, 2.01), e=rng.uniform(0.68, 0.74), i=rng.uniform(62.0, 65.0),
                                bstar=rng.uniform(0.0, 1e-4)),
        "near-parabolic": lambda: near_parabolic(rng),
        "decaying": lambda: dict(n=rng.uniform(16.0, 16.4), e=rng.uniform(0.0, 0.003), i=rng.uniform(40.0, 90.0),
                                 bstar=rng.uniform(1e-3, 5e-3)),
    }
    number = 80000
    for kind, draw in kinds.items():
        for _ in range(4):
            p = draw()
            number += 1
            epoch_day = rng.uniform(1.0, 365.0)
            node, perigee, anomaly = rng.uniform(0, 360), rng.uniform(0, 360), rng.uniform(0, 360)
            lines = tle_lines(number, 24, epoch_day, p["i"], node, p["e"], perigee, anomaly, p["n"], p["bstar"])
            sets.append(pytest.param(kind, *lines, id=f"{kind}-{number}"))
    return sets


def near_parabolic(rng):
    e = rng.uniform(0.95, 0.99)
    perigee_radius = rng.uniform(7000.0, 9000.0)
    return dict(n=mean_motion_of(perigee_radius / (1.0 - e)), e=e, i=rng.uniform(10.0, 80.0), bstar=0.0)


@pytest.mark.parametrize("kind, line_1, line_2", generated_sets())
def test_states_match_the_sgp4_package_over_ten_days(kind, line_1, line_2):
    reference = Satrec.twoline2rv(line_1, line_2)
    satellite = Satellite.from_tle(TLE.from_lines(line_1, line_2))
    epoch = satellite.keplerian_state.epoch.days_since_1950
    failures = 0
    for step in range(0, 41):
        ds50 = epoch + step * 0.25
        state = satellite.get_state_at_epoch(Epoch.from_days_since_1950(ds50, TimeSystem.UTC))
        # The same minutes since epoch as the library forms them from the day count.
        error, r, v = reference.sgp4_tsince((ds50 - epoch) * 1440.0)
        if error != 0:
            assert state is None, f"the package refuses step {step} (error {error}), the library does not"
            failures += 1
            continue
        assert state is not None, f"the library refuses step {step}, the package does not"
        p, w = state.position, state.velocity
        assert math.dist((p.x, p.y, p.z), r) < 1e-6
        assert math.dist((w.x, w.y, w.z), v) < 1e-9
    if kind == "decaying":
        assert failures > 0
