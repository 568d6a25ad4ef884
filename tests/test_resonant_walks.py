"""The one-time SGP4 call of a resonant deep-space set resumes the resonance walk a thread made for
an earlier time of the same registration: whatever order times and registrations come in, each
state is the one a fresh registration walking from epoch gives, to the bit, and the sgp4
package's."""
import random

import pytest
from sgp4.api import Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import TimeSystem
from vorantis._vorantis.time import Epoch

from catalog_population import higher_orbits

# Geostationary (24-hour resonance) and Molniya (12-hour resonance) sets.
RESONANT = [lines for k, lines in enumerate(higher_orbits(6)) if k % 3 != 0]


def satellite(lines):
    return Satellite.from_tle(TLE.from_lines(*lines))


def state_bits(sat, ds50):
    state = sat.get_state_at_epoch(Epoch.from_days_since_1950(ds50, TimeSystem.UTC))
    return (state.position.x, state.position.y, state.position.z,
            state.velocity.x, state.velocity.y, state.velocity.z)


def test_resumed_walks_give_the_states_of_a_walk_from_epoch(no_key_leaks):
    rng = random.Random(7)
    kept = [satellite(lines) for lines in RESONANT]
    epochs = [s.keplerian_state.epoch.days_since_1950 for s in kept]
    # Times on both sides of epoch, out to four years, some repeated and some going back towards
    # epoch after a later one, the registrations taken in turn.
    asks = []
    for _ in range(120):
        k = rng.randrange(len(kept))
        asks.append((k, epochs[k] + rng.choice([-1.0, 1.0]) * rng.uniform(0.0, 1461.0)))
    asks += [(k, t + 0.01) for k, t in asks[:20]] + [(k, t - 3.0) for k, t in asks[20:40]]
    for k, ds50 in asks:
        walked = state_bits(kept[k], ds50)
        # A new registration has no walk of its own yet: it walks from epoch.
        assert walked == state_bits(satellite(RESONANT[k]), ds50)
        satrec = Satrec.twoline2rv(*RESONANT[k])
        error, r, v = satrec.sgp4_tsince((ds50 - epochs[k]) * 1440.0)
        assert error == 0
        assert max(abs(a - b) for a, b in zip(walked, (*r, *v))) < 1e-6
