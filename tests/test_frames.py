"""Cartesian states and their frame conversions (TEME, EFG, ECR, J2000), against astropy.

Model facts behind the tolerances:
- EFG is R3(GMST-1982 at UT1) applied to TEME, which is what astropy's TEME -> ITRS does with zero polar
  motion, so positions agree to rounding. Our velocity term uses the WGS-72 Earth rate
  7.292115146706979e-5 rad/s, while astropy differentiates GMST-1982 numerically (7.2921158553e-5 rad/s):
  the velocities differ by |r| * 7.1e-12 km/s.
- Astropy is handed the instant as UT1 (libsaal's own UTCToUT1 of the count) in the zero-EOP comparisons:
  astropy reads UTC as ERFA's quasi Julian date (rubber seconds before 1972, 86401-second leap days), which
  would move the instant by milliseconds, or by a second late on a leap day.
- Our J2000 is IAU-1976 precession and IAU-1980 nutation with no frame bias; astropy's geocentric J2000
  (PrecessedGeocentric, equinox J2000) is IAU-2006/2000A with the frame bias. The bias is about 0.023";
  with the precession and nutation differences, which grow away from 2000, the total reaches 0.06" in
  2050: 0.1" covers the table.
- ECR adds polar motion. The test that loads real Earth-orientation data (IERS B, shipped with astropy)
  runs in a fresh process, because a time-constants file is process-wide.
"""
import ctypes
import json
import math
import warnings
from contextlib import contextmanager

import numpy as np
import pytest
from astropy import units as u
from astropy.coordinates import (TEME, ITRS, CartesianDifferential, CartesianRepresentation,
                                 PrecessedGeocentric)
from astropy.table import QTable
from astropy.time import Time
from astropy.utils import iers

from vorantis._vorantis.elements import CartesianState, CartesianVector
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.time import Epoch

from conftest import run_python, vectors

FRAMES = [ReferenceFrame.TEME, ReferenceFrame.EFG, ReferenceFrame.ECR, ReferenceFrame.J2000]

# Day counts since 1950 (UTC) over 1960-2050: the 1960s' rubber seconds, the two sides of leap seconds,
# J2000.0, today, and the far end of the span.
DAY_COUNTS = [3653.0, 3653.25, 5500.7, 8217.999, 8218.0004, 11000.1, 15000.3, 18263.5, 22000.9, 24472.9999,
              27033.5, 31000.2, 36525.9]

# LEO, inclined, GEO and a high eccentric orbit near apogee (km, km/s).
ORBITS = [
    ((7000.0, 100.0, 50.0), (0.1, 7.5, 1.0)),
    ((-4000.0, 5000.0, 3000.0), (-5.0, -3.0, 3.0)),
    ((42164.0, -30.0, 10.0), (0.0, 3.0746, 0.0)),
    ((1000.0, -26000.0, -9000.0), (2.0, 0.1, -0.5)),
]

ARCSEC = np.pi / 180.0 / 3600.0


def make_state(ds50, orbit, frame=ReferenceFrame.TEME, system=TimeSystem.UTC):
    position, velocity = orbit
    return CartesianState(Epoch.from_days_since_1950(ds50, system), CartesianVector(*position),
                          CartesianVector(*velocity), frame)


@pytest.fixture(scope="module")
def ut1_time(saal_lib):
    """The instant of a UTC day count as libsaal's UT1, for astropy."""
    function = saal_lib.lib.UTCToUT1
    function.restype, function.argtypes = ctypes.c_double, [ctypes.c_double]
    return lambda ds50: Time(2433281.5, function(ds50), format="jd", scale="ut1")


def astropy_teme(time):
    positions = np.array([o[0] for o in ORBITS]).T * u.km
    velocities = np.array([o[1] for o in ORBITS]).T * (u.km / u.s)
    return TEME(CartesianRepresentation(positions, differentials=CartesianDifferential(velocities)), obstime=time)


def astropy_vectors(coordinate):
    cartesian = coordinate.cartesian
    return (cartesian.without_differentials().xyz.to_value(u.km).T,
            cartesian.differentials["s"].d_xyz.to_value(u.km / u.s).T)


@contextmanager
def zero_earth_orientation():
    """Astropy without polar motion and with UT1 - UTC = 0 (the instant is handed over as UT1 anyway)."""
    mjd = np.arange(36000.0, 70001.0)
    zeros = np.zeros_like(mjd)
    table = iers.IERS_B(QTable({"MJD": mjd * u.d, "UT1_UTC": zeros * u.s, "PM_x": zeros * u.arcsec,
                                "PM_y": zeros * u.arcsec}))
    with iers.conf.set_temp("auto_download", False), iers.earth_orientation_table.set(table), \
            warnings.catch_warnings():
        warnings.simplefilter("ignore")  # ERFA's "dubious year" for future dates
        yield


def angle_between(a, b):
    return np.arctan2(np.linalg.norm(np.cross(a, b)), np.dot(a, b))


@pytest.mark.parametrize("ds50", DAY_COUNTS)
def test_teme_to_efg_matches_astropy_itrs_without_polar_motion(ds50, ut1_time):
    with zero_earth_orientation():
        time = ut1_time(ds50)
        reference = astropy_teme(time).transform_to(ITRS(obstime=time))
        expected_positions, expected_velocities = astropy_vectors(reference)
    for k, orbit in enumerate(ORBITS):
        position, velocity = vectors(make_state(ds50, orbit).to_frame(ReferenceFrame.EFG))
        radius = np.linalg.norm(position)
        assert np.linalg.norm(position - expected_positions[k]) <= 1e-12 * radius
        assert np.linalg.norm(velocity - expected_velocities[k]) <= 7.2e-12 * radius + 1e-9


@pytest.mark.parametrize("ds50", DAY_COUNTS)
def test_teme_to_j2000_matches_astropy_geocentric_j2000_within_the_model_differences(ds50, ut1_time):
    with zero_earth_orientation():
        time = ut1_time(ds50)
        reference = astropy_teme(time).transform_to(PrecessedGeocentric(obstime=time, equinox=Time("J2000")))
        expected_positions, expected_velocities = astropy_vectors(reference)
    for k, orbit in enumerate(ORBITS):
        position, velocity = vectors(make_state(ds50, orbit).to_frame(ReferenceFrame.J2000))
        assert angle_between(position, expected_positions[k]) < 0.1 * ARCSEC
        assert np.linalg.norm(position) == pytest.approx(np.linalg.norm(ORBITS[k][0]), rel=1e-15)
        # Astropy's numerical velocity also carries the precession rate (about 7.7e-12 rad/s) times |r|;
        # ours rotates the velocity with the position's matrix.
        allowed = 0.1 * ARCSEC * np.linalg.norm(velocity) + 1e-11 * np.linalg.norm(position)
        assert np.linalg.norm(velocity - expected_velocities[k]) < allowed


EARTH_RATE = 7.292115146706979e-5  # rad/s


def assert_close(actual, expected, rel):
    """Positions relative to |r|; velocities relative to |v| + |omega x r|, the size of the terms an
    Earth-fixed conversion mixes (a GEO satellite's EFG velocity is itself close to zero)."""
    (p, v), (p0, v0) = actual, expected
    radius = np.linalg.norm(p0)
    assert np.linalg.norm(p - p0) <= rel * radius, (p, p0)
    assert np.linalg.norm(v - v0) <= rel * (np.linalg.norm(v0) + EARTH_RATE * radius), (v, v0)


@pytest.mark.parametrize("ds50", DAY_COUNTS[::3])
def test_every_conversion_and_chain_returns_to_the_start(ds50):
    for orbit in ORBITS:
        for start in FRAMES:
            state = make_state(ds50, orbit, start)
            original = vectors(state)
            for target in FRAMES:
                assert_close(vectors(state.to_frame(target).to_frame(start)), original, 1e-12)
            around = state
            for target in FRAMES[FRAMES.index(start) + 1:] + FRAMES[:FRAMES.index(start) + 1]:
                around = around.to_frame(target)
            assert_close(vectors(around), original, 1e-12)


def test_a_direct_conversion_equals_the_chain_through_the_intermediate_frames():
    state = make_state(27033.5, ORBITS[1])
    via_efg = state.to_frame(ReferenceFrame.EFG).to_frame(ReferenceFrame.ECR)
    assert_close(vectors(state.to_frame(ReferenceFrame.ECR)), vectors(via_efg), 1e-15)
    via_teme = state.to_frame(ReferenceFrame.EFG).to_frame(ReferenceFrame.TEME).to_frame(ReferenceFrame.J2000)
    assert_close(vectors(state.to_frame(ReferenceFrame.EFG).to_frame(ReferenceFrame.J2000)), vectors(via_teme),
                 1e-15)


def test_the_result_keeps_the_epoch_and_rotates_at_its_instant():
    tai = make_state(27033.5, ORBITS[0], system=TimeSystem.TAI)
    same_instant = make_state(tai.epoch.to_system(TimeSystem.UTC).days_since_1950, ORBITS[0])
    same_count = make_state(27033.5, ORBITS[0])
    for target in FRAMES[1:]:
        converted = tai.to_frame(target)
        assert converted.get_frame() == target
        assert converted.epoch.days_since_1950 == 27033.5
        assert converted.epoch.time_system == TimeSystem.TAI
        np.testing.assert_array_equal(vectors(converted), vectors(same_instant.to_frame(target)))
        # 37 s of Earth rotation apart, some 11 km at this radius in the Earth-fixed frames.
        if target != ReferenceFrame.J2000:
            assert math.dist(vectors(converted)[0], vectors(same_count.to_frame(target))[0]) > 10.0


def test_the_same_frame_is_a_copy_made_without_calling_libsaal(saal_lib):
    functions = ["ECIToEFGTime", "EFGToECITime", "EFGToECRTime", "ECRToEFGTime", "RotDateToJ2K", "RotJ2KToDate"]
    try:
        for name in functions:
            saal_lib.fail_next(name)
        for frame in FRAMES:
            state = make_state(27033.5, ORBITS[2], frame)
            same = state.to_frame(frame)
            assert same is not state and same.get_frame() == frame
            np.testing.assert_array_equal(vectors(same), vectors(state))
        # Re-arming answers 2 while the armed failure has not fired: nothing was called.
        assert [saal_lib.lib.DiagFailNextCall(name.encode()) for name in functions] == [2] * len(functions)
    finally:
        saal_lib.disarm()


@pytest.mark.parametrize("ds50, position", [(np.nan, (7000.0, 0.0, 0.0)), (np.inf, (7000.0, 0.0, 0.0)),
                                             (1e300, (7000.0, 0.0, 0.0)), (27033.5, (np.inf, 0.0, 0.0))])
def test_a_state_that_cannot_be_rotated_becomes_nan_never_the_earths_centre(ds50, position):
    state = make_state(ds50, (position, (0.0, 7.5, 0.0)))
    for target in FRAMES[1:]:
        for vector in vectors(state.to_frame(target)):
            assert np.isnan(vector).all(), (target, vector)
    assert np.isnan(vectors(state.to_frame(ReferenceFrame.J2000).to_frame(ReferenceFrame.EFG))[0]).all()


def test_a_refused_j2000_rotation_gives_nan(saal_lib):
    state = make_state(27033.5, ORBITS[0])
    for name, start, target in [("RotDateToJ2K", ReferenceFrame.TEME, ReferenceFrame.J2000),
                                ("RotJ2KToDate", ReferenceFrame.J2000, ReferenceFrame.ECR)]:
        try:
            saal_lib.fail_next(name)
            converted = make_state(27033.5, ORBITS[0], start).to_frame(target)
        finally:
            saal_lib.disarm()
        assert all(np.isnan(vector).all() for vector in vectors(converted))
        assert converted.get_frame() == target
    assert np.isfinite(vectors(state.to_frame(ReferenceFrame.J2000))).all()


def test_state_record_gives_copies_and_names_its_arguments():
    state = make_state(20000.0, ORBITS[0], ReferenceFrame.EFG)
    assert state.position is not state.position and state.position.x == 7000.0
    assert state.velocity.y == 7.5
    assert state.epoch.days_since_1950 == 20000.0 and state.epoch.time_system == TimeSystem.UTC
    assert state.get_frame() == ReferenceFrame.EFG
    assert not hasattr(state, "frame")
    epoch = Epoch.from_days_since_1950(1.0, TimeSystem.UTC)
    vector = CartesianVector(1.0, 2.0, 3.0)
    for arguments, name in [((1.0, vector, vector, ReferenceFrame.TEME), "epoch"),
                            ((epoch, (1, 2, 3), vector, ReferenceFrame.TEME), "position"),
                            ((epoch, vector, None, ReferenceFrame.TEME), "velocity"),
                            ((epoch, vector, vector, 0), "frame")]:
        with pytest.raises(TypeError, match=f"^argument '{name}': "):
            CartesianState(*arguments)
    with pytest.raises(TypeError, match="^argument 'frame': "):
        state.to_frame("TEME")


# The fresh process loads a time-constants file made from astropy's own IERS B table and leap seconds,
# then compares EFG (UT1 from the file) and ECR (UT1 and polar motion) with astropy using the same table.
# Both interpolate daily values linearly. UTC epochs from 1973 on, away from leap-second days, so that
# UTC means the same instant to both.
REAL_EOP_CHILD = r"""
import ctypes, datetime, json, os, tempfile, warnings
import numpy as np
import astropy_iers_data
from astropy import units as u
from astropy.coordinates import TEME, ITRS, CartesianRepresentation, CartesianDifferential
from astropy.table import QTable
from astropy.time import Time
from astropy.utils import iers
import vorantis._vorantis
from vorantis._vorantis.elements import CartesianState, CartesianVector
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.time import Epoch

warnings.simplefilter("ignore")
iers.conf.auto_download = False
table = iers.IERS_B.open()
lines = []
for line in open(astropy_iers_data.IERS_LEAP_SECOND_FILE):
    if line.strip() and not line.lstrip().startswith("#"):
        mjd, day, month, year, offset = line.split()
        lines.append(f"LEAP {int(year):04d}-{int(month):02d}-{int(day):02d} {offset}")
base = datetime.date(1858, 11, 17)
for mjd, dut, xp, yp in zip(table["MJD"].value, table["UT1_UTC"].value, table["PM_x"].value, table["PM_y"].value):
    day = base + datetime.timedelta(days=int(mjd))
    lines.append(f"UT1 {day.isoformat()} {float(dut)!r} {float(xp)!r} {float(yp)!r}")
saal = ctypes.CDLL(next(l.split()[-1] for l in open("/proc/self/maps") if l.rstrip().endswith("/libsaal.so")))
saal.TConLoadFile.argtypes = [ctypes.c_char_p]
saal.GetLastErrMsg.argtypes = [ctypes.c_char_p]
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "time_constants.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    if saal.TConLoadFile(path.encode()) != 0:
        message = ctypes.create_string_buffer(513)
        saal.GetLastErrMsg(message)
        raise SystemExit(message.value.decode())

ORBITS = %(orbits)s
DAY_COUNTS = %(day_counts)s
FRAMES = [ReferenceFrame.TEME, ReferenceFrame.EFG, ReferenceFrame.ECR, ReferenceFrame.J2000]
zeros = np.zeros(len(table))
no_polar_motion = iers.IERS_B(QTable({"MJD": table["MJD"], "UT1_UTC": table["UT1_UTC"],
                                      "PM_x": zeros * u.arcsec, "PM_y": zeros * u.arcsec}))

def reference(ds50, eop):
    time = Time(2433281.5, ds50, format="jd", scale="utc")
    rep = CartesianRepresentation(np.array([o[0] for o in ORBITS]).T * u.km,
                                  differentials=CartesianDifferential(np.array([o[1] for o in ORBITS]).T * u.km / u.s))
    with iers.earth_orientation_table.set(eop):
        itrs = TEME(rep, obstime=time).transform_to(ITRS(obstime=time))
    return itrs.cartesian.without_differentials().xyz.to_value(u.km).T

def ours(state):
    p, v = state.position, state.velocity
    return np.array([p.x, p.y, p.z]), np.array([v.x, v.y, v.z])

out = {"efg": 0.0, "ecr": 0.0, "polar_motion_effect": [], "round_trip": 0.0}
for ds50 in DAY_COUNTS:
    with_pm, without_pm = reference(ds50, table), reference(ds50, no_polar_motion)
    for k, (p, v) in enumerate(ORBITS):
        state = CartesianState(Epoch.from_days_since_1950(ds50, TimeSystem.UTC), CartesianVector(*p),
                               CartesianVector(*v), ReferenceFrame.TEME)
        efg, ecr = ours(state.to_frame(ReferenceFrame.EFG))[0], ours(state.to_frame(ReferenceFrame.ECR))[0]
        r = np.linalg.norm(p)
        out["efg"] = max(out["efg"], np.linalg.norm(efg - without_pm[k]) / r)
        out["ecr"] = max(out["ecr"], np.linalg.norm(ecr - with_pm[k]) / r)
        out["polar_motion_effect"].append(np.linalg.norm(ecr - efg) / r)
        for start in FRAMES:
            s = state.to_frame(start)
            x = ours(s)
            radius = np.linalg.norm(x[0])
            for target in FRAMES:
                y = ours(s.to_frame(target).to_frame(start))
                out["round_trip"] = max(out["round_trip"], np.linalg.norm(y[0] - x[0]) / radius,
                                        np.linalg.norm(y[1] - x[1]) / (np.linalg.norm(x[1]) + 7.292115146706979e-5 * radius))
print(json.dumps(out))
"""

# From 1973 to 2026, none on a leap-second day.
REAL_EOP_DAY_COUNTS = [8500.3, 11000.1, 15000.3, 18263.5, 22000.9, 25500.75, 27033.5, 27700.2]


def test_ut1_and_polar_motion_from_a_time_constants_file_match_astropy_with_the_same_iers_data():
    code = REAL_EOP_CHILD % {"orbits": repr(ORBITS), "day_counts": repr(REAL_EOP_DAY_COUNTS)}
    result = json.loads(run_python(code).stdout)
    # Same data, same interpolation. Only rounding separates them: a day count near 27000 resolves
    # 3.6e-12 day (0.3 us), so UT1 = UTC + (UT1 - UTC) carries up to 2.3e-11 rad of Earth rotation.
    assert result["efg"] < 3e-11
    assert result["ecr"] < 3e-11
    # Polar motion (0.01" to 0.5") is really applied: ECR and EFG differ by 5e-8 to 2.5e-6 of |r|.
    assert min(result["polar_motion_effect"]) > 2e-8
    assert result["round_trip"] < 1e-12
