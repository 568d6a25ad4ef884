"""The JPL ephemeris path and the Sun and Moon positions read from a real SPK file (DE421 from the
installed skyfield-data package, read in place), against skyfield's own positions; files and times that
cannot be used give clear errors, never zeros.

The positions come back in TEME of date. Turned back to J2000 with our own rotation (exact to rounding)
they are compared with skyfield's geometric ICRF vectors, which use the file's own axes, to 1 km (the
difference should be metres: TDB is taken as TT, under 1.7 ms). In TEME of date they are compared by
direction with skyfield's TEME frame, within what separates IAU-1976/1980 without frame bias from skyfield's
IAU-2000 model: 0.03" (the frame bias) plus 0.003" a year away from 2000 (the precession rate)."""
import ctypes
import math
from pathlib import Path

import numpy as np
import pytest
import skyfield
import skyfield_data
from skyfield.api import load
from skyfield.jpllib import SpiceKernel
from skyfield.sgp4lib import TEME

import vorantis._vorantis as root
from vorantis._vorantis.elements import CartesianState, CartesianVector
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.exceptions import SAALError
from vorantis._vorantis.time import Epoch

from conftest import run_python

afi = root.astro_func_interface
# Built from the package folder: skyfield_data's own path helper warns about its expired files.
DE421 = Path(skyfield_data.__file__).parent / "data" / "de421.bsp"
EXCERPTS = Path(skyfield.__file__).parent / "tests" / "data"
ARCSEC = math.pi / 180.0 / 3600.0
TIMESCALE = load.timescale(builtin=True)

# UTC calendar instants over the loaded span 1960-2050.
INSTANTS = [(1960, 1, 1, 0, 0), (1965, 7, 14, 6, 30), (1969, 7, 20, 20, 17), (1972, 6, 30, 12, 0),
            (1985, 3, 1, 3, 3), (2000, 1, 1, 12, 0), (2015, 3, 3, 0, 0), (2024, 4, 8, 18, 18),
            (2037, 11, 30, 23, 59), (2049, 12, 31, 12, 0)]


@pytest.fixture(scope="module")
def saal_time(saal_lib):
    """libsaal's calendar-to-UTC count and its UTC-to-TT (ET) conversion."""
    to_utc, to_et = saal_lib.lib.TimeComps2ToUTC, saal_lib.lib.UTCToET
    to_utc.restype, to_utc.argtypes = ctypes.c_double, [ctypes.c_int32] * 5 + [ctypes.c_double]
    to_et.restype, to_et.argtypes = ctypes.c_double, [ctypes.c_double]
    return to_utc, to_et


@pytest.fixture(scope="module")
def de421():
    assert root.set_jpl_ephemeris_file_path(str(DE421)) is None
    kernel = SpiceKernel(str(DE421))
    yield kernel
    kernel.close()


def sun_and_moon(ds50):
    sun, moon = afi.get_jpl_sun_and_moon_position(ds50)
    return np.array(sun), np.array(moon)


def to_j2000(ds50, vector):
    state = CartesianState(Epoch.from_days_since_1950(ds50, TimeSystem.UTC), CartesianVector(*vector),
                           CartesianVector(0.0, 0.0, 0.0), ReferenceFrame.TEME)
    p = state.to_frame(ReferenceFrame.J2000).position
    return np.array([p.x, p.y, p.z])


def angle_between(a, b):
    return math.atan2(np.linalg.norm(np.cross(a, b)), np.dot(a, b))


@pytest.mark.parametrize("instant", INSTANTS)
def test_sun_and_moon_match_skyfield(de421, saal_time, instant):
    to_utc, to_et = saal_time
    ds50 = to_utc(*instant, 0.0)
    # Skyfield gets the same instant as TT: libsaal's UTC count (with the 1960s' fractional offsets)
    # turned into TT by libsaal, so the comparison is of the positions alone.
    t = TIMESCALE.tt_jd(2433281.5 + to_et(ds50))
    earth = de421["earth"]
    expected_sun = (de421["sun"] - earth).at(t)
    expected_moon = (de421["moon"] - earth).at(t)
    sun, moon = sun_and_moon(ds50)
    result = afi.get_jpl_sun_and_moon_position(ds50)
    assert type(result) is tuple and [type(v) for v in result] == [list, list] and list(map(len, result)) == [3, 3]
    for ours, expected in ((sun, expected_sun), (moon, expected_moon)):
        assert np.linalg.norm(to_j2000(ds50, ours) - expected.position.km) < 1.0
        allowed = 0.03 + 0.003 * abs(instant[0] - 2000)
        assert angle_between(ours, expected.frame_xyz(TEME).km) < allowed * ARCSEC


def test_the_utc_instant_agrees_with_skyfields_utc_after_1972(de421, saal_time):
    to_utc, _ = saal_time
    ds50 = to_utc(2024, 4, 8, 18, 18, 0.0)
    t = TIMESCALE.utc(2024, 4, 8, 18, 18, 0.0)
    moon = (de421["moon"] - de421["earth"]).at(t).position.km
    assert np.linalg.norm(to_j2000(ds50, sun_and_moon(ds50)[1]) - moon) < 1.0


def test_times_outside_the_loaded_span_are_errors(de421):
    for ds50 in (3652.0, 36527.0, 50000.0):
        with pytest.raises(SAALError, match=f"^JplCompSunMoonPos: ds50 {ds50:g} outside the loaded span "):
            afi.get_jpl_sun_and_moon_position(ds50)
    with pytest.raises(SAALError, match="not finite"):
        afi.get_jpl_sun_and_moon_position(math.nan)


def test_files_that_cannot_be_used_raise_and_keep_the_loaded_ephemeris(de421, tmp_path):
    before = sun_and_moon(27033.5)
    text = tmp_path / "notes.bsp"
    text.write_text("not an ephemeris\n" * 100)
    truncated = tmp_path / "truncated.bsp"
    with open(DE421, "rb") as source:
        truncated.write_bytes(source.read(8192))
    cases = [(tmp_path / "missing.bsp", "cannot open '.*missing.bsp': No such file or directory"),
             (text, "is not an SPK file"),
             (truncated, r"damaged file \(.*outside the file"),
             (EXCERPTS / "jup310-2015-03-02.bsp", "no type-2 J2000 segment for 3->301")]
    for path, reason in cases:
        with pytest.raises(SAALError, match=f"^JplSetParameters: .*{reason}"):
            root.set_jpl_ephemeris_file_path(str(path))
    np.testing.assert_array_equal(sun_and_moon(27033.5), before)


def test_paths_that_would_name_another_file_are_refused(de421, tmp_path):
    with pytest.raises(ValueError, match="null character"):
        root.set_jpl_ephemeris_file_path(str(DE421) + "\0.txt")
    long_path = "/" + "a" * 599
    with pytest.raises(ValueError, match="512 bytes"):
        root.set_jpl_ephemeris_file_path(long_path)
    with pytest.raises(TypeError, match="^argument 'jpl_path': "):
        root.set_jpl_ephemeris_file_path(DE421)
    assert root.set_jpl_ephemeris_file_path(jpl_path=str(DE421)) is None


# A fresh process: nothing loaded yet, then a small file whose coverage (eight days of 2015) overlaps the
# span, and a time it does not cover.
FRESH_PROCESS = r"""
import vorantis._vorantis as root
from vorantis._vorantis.exceptions import SAALError
afi = root.astro_func_interface
try:
    afi.get_jpl_sun_and_moon_position(27033.5)
except SAALError as error:
    print("before:", error)
root.set_jpl_ephemeris_file_path(%(excerpt)r)
print("inside:", afi.get_jpl_sun_and_moon_position(23803.0))
try:
    afi.get_jpl_sun_and_moon_position(27033.5)
except SAALError as error:
    print("outside:", error)
"""


def test_no_file_and_a_file_that_does_not_cover_the_time():
    excerpt = EXCERPTS / "de430-2015-03-02.bsp"
    lines = run_python(FRESH_PROCESS % {"excerpt": str(excerpt)}).stdout.splitlines()
    assert lines[0] == "before: JplCompSunMoonPos: no JPL ephemeris loaded"
    assert lines[1].startswith("inside: ([")
    assert lines[2].startswith("outside: JplCompSunMoonPos: ds50 27033.5 outside the loaded span 2379")
    # The excerpt's positions are DE430's: the same as DE421's to well under a kilometre for the Moon.
    sun, moon = eval(lines[1][len("inside: "):])
    kernel = SpiceKernel(str(excerpt))
    t = TIMESCALE.utc(2015, 3, 3)  # ds50 23803.0
    expected = (kernel["moon"] - kernel["earth"]).at(t).frame_xyz(TEME).km
    kernel.close()
    assert angle_between(np.array(moon), expected) < (0.03 + 0.003 * 15) * ARCSEC
    assert np.linalg.norm(moon) == pytest.approx(np.linalg.norm(expected), abs=1.0)
    assert np.linalg.norm(sun) > 1.4e8
