"""libsaal's state comparison behind the observation residuals: the twelve slots a residual reads,
on state 1's radial / in-track / cross-track axes, against hand-built offsets and against the same
quantities computed here with numpy."""

import ctypes
import math

import numpy as np
import pytest

SIN30, COS30 = 0.5, math.sqrt(3) / 2
# State 1 on an orbit inclined 30 degrees: its axes are known without any computation.
R_HAT, I_HAT, C_HAT = np.array([1.0, 0, 0]), np.array([0, COS30, SIN30]), np.array([0, -SIN30, COS30])
R1, V1 = 7000.0 * R_HAT, 7.5 * I_HAT


@pytest.fixture(scope="module")
def compare(saal_lib):
    fn = saal_lib.lib.SatStateEphCom_OS
    fn.restype = ctypes.c_int32
    array6 = ctypes.c_double * 6
    fn.argtypes = [array6, array6, ctypes.c_double, ctypes.c_int32, ctypes.c_double * 100]

    def run(r1, v1, r2, v2):
        out = (ctypes.c_double * 100)()
        status = fn(array6(*r1, *v1), array6(*r2, *v2), 27000.5, 1, out)
        assert status == 0, saal_lib.last_error()
        return np.array(out[:12]), np.array(out[12:])

    return run


@pytest.mark.parametrize("axis, slot", [(R_HAT, 2), (I_HAT, 3), (C_HAT, 4)])
@pytest.mark.parametrize("size", [2.5, -0.75])
def test_an_offset_along_one_axis_shows_in_that_slot_only(compare, axis, slot, size):
    slots, rest = compare(R1, V1, R1 + size * axis, V1)
    components = {2: 0.0, 3: 0.0, 4: 0.0}
    components[slot] = size
    for s, value in components.items():
        assert slots[s] == pytest.approx(value, abs=1e-12)
    assert slots[0] == pytest.approx(abs(size), rel=1e-15)
    assert slots[1] == pytest.approx(components[3] / 7.5, abs=1e-13)  # seconds ahead along the track
    assert np.all(slots[5:9] == 0.0)  # the same velocity
    assert not rest.any()

    velocity_slots, _ = compare(R1, V1, R1, V1 + 1e-3 * size * axis)
    assert velocity_slots[slot + 4] == pytest.approx(1e-3 * size, rel=1e-12)
    assert velocity_slots[5] == pytest.approx(1e-3 * abs(size), rel=1e-12)
    assert np.abs(np.delete(velocity_slots[6:9], slot - 2)).max() < 1e-15


def numpy_slots(r1, v1, r2, v2):
    radial = r1 / np.linalg.norm(r1)
    h1, h2 = np.cross(r1, v1), np.cross(r2, v2)
    cross_track = h1 / np.linalg.norm(h1)
    in_track = np.cross(cross_track, radial)
    dr, dv = r2 - r1, v2 - v1
    # The angle between the planes from its sine and cosine, accurate for the tiny angles of residuals.
    beta = np.degrees(np.arctan2(np.linalg.norm(np.cross(h1, h2)), h1 @ h2))
    return np.array([
        np.linalg.norm(dr), dr @ in_track / np.linalg.norm(v1), dr @ radial, dr @ in_track, dr @ cross_track,
        np.linalg.norm(dv), dv @ radial, dv @ in_track, dv @ cross_track, beta,
        np.linalg.norm(r2) - np.linalg.norm(r1), np.linalg.norm(h2) - np.linalg.norm(h1)])


def test_perturbed_states_match_numpy(compare):
    rng = np.random.default_rng(5101)
    for _ in range(200):
        r1 = rng.normal(size=3) * 7000
        v1 = np.cross([0, 0, 1], r1) / np.linalg.norm(r1) * 7.5 + rng.normal(size=3)
        r2 = r1 + rng.normal(size=3) * 10.0 ** rng.uniform(-3, 2)
        v2 = v1 + rng.normal(size=3) * 10.0 ** rng.uniform(-6, -1)
        slots, _ = compare(r1, v1, r2, v2)
        np.testing.assert_allclose(slots, numpy_slots(r1, v1, r2, v2), rtol=1e-9, atol=1e-9)
        assert slots[0] ** 2 == pytest.approx(slots[2] ** 2 + slots[3] ** 2 + slots[4] ** 2, rel=1e-12)
