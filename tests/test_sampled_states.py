"""The states that ephemerides and plot data sample are propagated many times per libsaal call;
each is the state Satellite.get_state_at_epoch gives at the same time, on near-Earth and resonant
deep-space sets far from their epoch, across the seam between two calls' worth of times."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan

from conftest import trimmed_sample_sets, utc, vectors, verification_sets

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}
VERIFICATION = {line_1[2:7]: (line_1, line_2) for line_1, line_2 in verification_sets()}
CASES = [
    ("near-Earth", SETS["ISS (ZARYA)"], 0.0),
    ("one-day resonance", SETS["INTELSAT 26 (IS-26)"], 30.0),
    ("half-day resonance", VERIFICATION["08195"], 30.0),
]
# One day every 10 s: 8641 samples, more than one call's worth of times.
SPAN_DAYS, STEP_SECONDS = 1.0, 10.0


def sampled_satellite(lines, days_past_epoch):
    sat = Satellite.from_tle(TLE.from_lines(*lines))
    start = sat.keplerian_state.epoch.days_since_1950 + days_past_epoch
    return sat, start


@pytest.mark.parametrize("kind, lines, days_past_epoch", CASES, ids=[c[0] for c in CASES])
def test_ephemeris_points_are_the_one_time_states(kind, lines, days_past_epoch, no_key_leaks):
    sat, start = sampled_satellite(lines, days_past_epoch)
    ephemeris = sat.get_ephemeris(utc(start), utc(start + SPAN_DAYS), TimeSpan.from_seconds(STEP_SECONDS))
    step = STEP_SECONDS / 86400.0
    count = ephemeris.number_of_states
    assert count == 8641
    worst_position, worst_velocity = 0.0, 0.0
    for i in range(count):
        # Stored points read back as they were stored.
        (p, v), (q, w) = (vectors(s.get_state_at_epoch(utc(start + i * step))) for s in (ephemeris, sat))
        worst_position = max(worst_position, math.dist(p, q))
        worst_velocity = max(worst_velocity, math.dist(v, w))
    assert worst_position < 1e-9 and worst_velocity < 1e-12


@pytest.mark.parametrize("kind, lines, days_past_epoch", CASES, ids=[c[0] for c in CASES])
def test_plot_data_follows_the_one_time_states(kind, lines, days_past_epoch, no_key_leaks):
    sat, start = sampled_satellite(lines, days_past_epoch)
    step = STEP_SECONDS / 86400.0
    plot = sat.get_plot_data(utc(start), utc(start + SPAN_DAYS), TimeSpan.from_days(step))
    # The plot's times are start + k step; its radius is that of the osculating elements of each
    # state, which hold the state's own radius to rounding.
    radii = [np.linalg.norm(vectors(sat.get_state_at_epoch(utc(start + k * step)))[0]) for k in range(len(plot.radii))]
    assert len(radii) == 8641
    assert np.abs(np.array(plot.radii) - radii).max() < 1e-9
