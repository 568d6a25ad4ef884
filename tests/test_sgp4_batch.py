"""libsaal's batch propagation far from epoch against the sgp4 package: deep-space sets (24-hour
and 12-hour resonances, MEO) from a month before to a year after their epoch, all times of a set in
one call and in a scrambled order, so the carried resonance walk is exercised from both sides."""
import math
import random

import numpy as np
import pytest
from sgp4.api import Satrec

from saal_sgp4_batch import Registrations, loaded_libsaal
from test_sgp4_against_package import generated_sets

DEEP_KINDS = ("geo", "molniya", "meo", "near-parabolic")


def deep_sets():
    return [p for p in generated_sets() if p.values[0] in DEEP_KINDS]


@pytest.fixture
def registered(no_key_leaks):
    made = []

    def register(pairs):
        made.append(Registrations(loaded_libsaal(), pairs))
        return made[-1]

    yield register
    for registrations in made:
        registrations.close()


@pytest.mark.parametrize("kind, line_1, line_2", deep_sets())
def test_deep_space_far_from_epoch_matches_the_sgp4_package(registered, kind, line_1, line_2):
    offsets = [-30.0 + 0.37 * k for k in range(1070)]  # a month before to a year after, in days
    random.Random(line_2).shuffle(offsets)
    sets = registered([(line_1, line_2)])
    epoch = sets.epochs[0]
    ds50 = epoch + np.array(offsets)
    out, errors = sets.propagate(sets.keys, ds50)
    out, errors = out[0], errors[0]
    reference = Satrec.twoline2rv(line_1, line_2)
    compared = 0
    for d, row, error in zip(ds50, out, errors):
        # The same minutes since epoch as the library forms them from the day count.
        code, r, v = reference.sgp4_tsince((d - epoch) * 1440.0)
        assert (error == 0) == (code == 0), f"at {d - epoch:.2f} days: library {error}, package {code}"
        if code != 0:
            assert math.isnan(row[0])
            continue
        assert math.dist(row[:3], r) < 1e-6, f"at {d - epoch:.2f} days"
        assert math.dist(row[3:], v) < 1e-9, f"at {d - epoch:.2f} days"
        compared += 1
    assert compared > 0
