"""libsaal's batch propagation far from epoch against the sgp4 package: deep-space sets (24-hour
and 12-hour resonances, MEO) from a month before to a year after their epoch, all times of a set in
one call and in a scrambled order, so the carried resonance walk is exercised from both sides."""
import ctypes
import math
import random

import numpy as np
import pytest
from sgp4.api import Satrec

from test_sgp4_against_package import generated_sets

DEEP_KINDS = ("geo", "molniya", "meo", "near-parabolic")


def deep_sets():
    return [p for p in generated_sets() if p.values[0] in DEEP_KINDS]


@pytest.fixture
def batch(no_key_leaks):
    lib = no_key_leaks.lib
    lib.TleLinesToArray.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
    lib.TleAddSatFrArray.restype = ctypes.c_int64
    lib.TleAddSatFrArray.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.c_char_p]
    lib.Sgp4InitSat.argtypes = [ctypes.c_int64]
    lib.Sgp4RemoveSat.argtypes = [ctypes.c_int64]
    lib.TleRemoveSat.argtypes = [ctypes.c_int64]
    lib.Sgp4PropDs50UtcPosVelBatch.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32,
                                               ctypes.c_void_p, ctypes.c_void_p]
    keys = []

    def propagate(line_1, line_2, ds50_offsets):
        xa = (ctypes.c_double * 64)()
        xs = ctypes.create_string_buffer(513)
        assert lib.TleLinesToArray(line_1.encode(), line_2.encode(), xa, xs) == 0, no_key_leaks.last_error()
        key = lib.TleAddSatFrArray(xa, xs.value)
        keys.append(key)
        assert key > 0 and lib.Sgp4InitSat(key) == 0, no_key_leaks.last_error()
        epoch = xa[1]
        ds50 = np.array([epoch + d for d in ds50_offsets])
        out = np.empty((len(ds50), 6))
        errors = np.empty(len(ds50), dtype=np.int32)
        key_array = np.array([key], dtype=np.int64)
        lib.Sgp4PropDs50UtcPosVelBatch(key_array.ctypes.data, 1, ds50.ctypes.data, len(ds50), out.ctypes.data,
                                       errors.ctypes.data)
        return epoch, ds50, out, errors

    yield propagate
    for key in keys:
        lib.Sgp4RemoveSat(key)
        lib.TleRemoveSat(key)


@pytest.mark.parametrize("kind, line_1, line_2", deep_sets())
def test_deep_space_far_from_epoch_matches_the_sgp4_package(batch, kind, line_1, line_2):
    offsets = [-30.0 + 0.37 * k for k in range(1070)]  # a month before to a year after, in days
    random.Random(line_2).shuffle(offsets)
    epoch, ds50, out, errors = batch(line_1, line_2, offsets)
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
