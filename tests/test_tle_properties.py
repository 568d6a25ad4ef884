"""Every property of a TLE read from lines, against the `sgp4` package's reading of the same lines
and against a two-body state computed here from its elements."""
import math
import re
from pathlib import Path

import pytest
from sgp4.api import WGS72, Satrec

from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import Classification, KeplerianType, ReferenceFrame, TimeSystem

from conftest import verification_sets

DATA = Path(__file__).resolve().parent / "data"

# WGS-72, as SGP4 uses it.
EARTH_RADIUS = 6378.135
MU = 398600.8
MINUTES_PER_DAY = 1440.0
XPDOTP = MINUTES_PER_DAY / (2.0 * math.pi)  # rev/day per rad/min
JD_1950_DAY_0 = 2433281.5
UUID_V4 = r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"


def all_sets():
    """The public verification sets (cut to 69 columns, checksums recomputed) and the project's
    real-world samples."""
    sets = verification_sets()
    samples = (DATA / "tle_samples.txt").read_text().splitlines()
    sets += [(samples[i + 1], samples[i + 2]) for i in range(0, len(samples), 3)]
    return sets


SETS = all_sets()


def two_body_state(a, e, i, raan, argp, m):
    """Position (km) and velocity (km/s) of an elliptic orbit, angles in degrees."""
    i, raan, argp, m = (math.radians(x) for x in (i, raan, argp, m))
    big_e = m if e < 0.8 else math.pi
    for _ in range(100):
        step = (big_e - e * math.sin(big_e) - m) / (1.0 - e * math.cos(big_e))
        big_e -= step
        if abs(step) < 1e-15:
            break
    cos_e, sin_e = math.cos(big_e), math.sin(big_e)
    b = a * math.sqrt(1.0 - e * e)
    x, y = a * (cos_e - e), b * sin_e
    rate = math.sqrt(MU / a ** 3) / (1.0 - e * cos_e)
    vx, vy = -a * sin_e * rate, b * cos_e * rate
    cw, sw, co, so, ci, si = math.cos(argp), math.sin(argp), math.cos(raan), math.sin(raan), math.cos(i), math.sin(i)
    p = (co * cw - so * sw * ci, so * cw + co * sw * ci, sw * si)
    q = (-co * sw - so * cw * ci, -so * sw + co * cw * ci, cw * si)
    return [x * p[k] + y * q[k] for k in range(3)], [vx * p[k] + vy * q[k] for k in range(3)]


@pytest.mark.parametrize("line_1,line_2", SETS, ids=[s[0][2:7] for s in SETS])
def test_properties_match_the_sgp4_package(no_key_leaks, line_1, line_2):
    tle = TLE.from_lines(line_1, line_2)
    ref = Satrec.twoline2rv(line_1, line_2, WGS72)

    assert tle.norad_id == ref.satnum
    assert tle.designator == ref.intldesg
    assert ref.classification == "U" and tle.classification == Classification.Unclassified
    assert tle.type == KeplerianType.MeanKozaiGP
    assert tle.name is None

    epoch = tle.epoch
    assert epoch.time_system == TimeSystem.UTC
    assert epoch.days_since_1950 == pytest.approx(ref.jdsatepoch - JD_1950_DAY_0 + ref.jdsatepochF, abs=1e-9)

    assert tle.inclination == pytest.approx(math.degrees(ref.inclo), abs=1e-12)
    assert tle.raan == pytest.approx(math.degrees(ref.nodeo), abs=1e-12)
    assert tle.eccentricity == pytest.approx(ref.ecco, abs=1e-15)
    assert tle.argument_of_perigee == pytest.approx(math.degrees(ref.argpo), abs=1e-12)
    assert tle.mean_anomaly == pytest.approx(math.degrees(ref.mo), abs=1e-12)
    # The Kozai mean motion of line 2 (the record keeps the Brouwer semi-major axis).
    assert tle.mean_motion == pytest.approx(ref.no_kozai * XPDOTP, rel=1e-13)

    assert tle.b_star == pytest.approx(ref.bstar, rel=1e-14, abs=1e-300)
    assert tle.b_term == pytest.approx(ref.bstar * 12.741621, rel=1e-14, abs=1e-300)
    assert tle.agom == 0.0
    # sgp4 keeps the line's fields in rad/min^2 and rad/min^3.
    assert tle.mean_motion_dot == pytest.approx(ref.ndot * XPDOTP * MINUTES_PER_DAY, rel=1e-12, abs=1e-20)
    assert tle.mean_motion_dot_dot == pytest.approx(ref.nddot * XPDOTP * MINUTES_PER_DAY ** 2, rel=1e-12, abs=1e-20)


@pytest.mark.parametrize("line_1,line_2", SETS, ids=[s[0][2:7] for s in SETS])
def test_cartesian_state_is_the_two_body_state_of_the_brouwer_elements(no_key_leaks, line_1, line_2):
    tle = TLE.from_lines(line_1, line_2)
    ref = Satrec.twoline2rv(line_1, line_2, WGS72)
    # SGP4's un-Kozai'd semi-major axis (Earth radii) is what the record keeps.
    a = ref.a * EARTH_RADIUS
    position, velocity = two_body_state(a, tle.eccentricity, tle.inclination, tle.raan, tle.argument_of_perigee,
                                        tle.mean_anomaly)
    state = tle.cartesian_state
    scale = math.hypot(*position)
    got_position = (state.position.x, state.position.y, state.position.z)
    got_velocity = (state.velocity.x, state.velocity.y, state.velocity.z)
    assert got_position == pytest.approx(position, abs=1e-10 * scale)
    assert got_velocity == pytest.approx(velocity, abs=1e-10 * math.hypot(*velocity))
    assert state.get_frame() == ReferenceFrame.TEME
    assert state.epoch.days_since_1950 == tle.epoch.days_since_1950
    assert state.epoch.time_system == TimeSystem.UTC


def test_every_set_gets_a_fresh_version_4_uuid(no_key_leaks):
    line_1, line_2 = SETS[0]
    tles = [TLE.from_lines(line_1, line_2) for _ in range(500)]
    ids = [t.id for t in tles]
    assert all(re.match(UUID_V4, i) for i in ids)
    assert len(set(ids)) == len(ids)
    # Random bits really vary in every hex position that is not fixed by the version and variant.
    for position in set(range(36)) - {8, 13, 14, 18, 19, 23}:
        assert len({i[position] for i in ids}) > 4, position


def test_reads_give_new_objects_with_equal_values(no_key_leaks):
    tle = TLE.from_lines(*SETS[0])
    assert tle.epoch is not tle.epoch
    assert tle.cartesian_state is not tle.cartesian_state
    assert tle.lines == tle.lines
    assert tle.type is not tle.type and tle.type == tle.type


def test_properties_are_read_only(no_key_leaks):
    tle = TLE.from_lines(*SETS[0])
    for name in ("lines", "inclination", "name", "mean_motion", "b_star", "epoch", "norad_id", "id"):
        with pytest.raises(AttributeError):
            setattr(tle, name, getattr(tle, name))
    assert not hasattr(tle, "semi_major_axis")
    assert not hasattr(tle, "key")
