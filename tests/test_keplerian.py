"""Keplerian, equinoctial and Cartesian element sets: conversions against independent references (the
two-body elements printed in the public SGP4 verification output, textbook two-body formulas, the sgp4
package's own Kozai/Brouwer mean motions and its SGP4 for the mean elements) and round trips."""
import importlib.resources
import math

import numpy as np
import pytest
from sgp4.api import WGS72
from sgp4.model import Satrec

from vorantis._vorantis.saal.astro_func_interface import mean_motion_to_sma
from vorantis._vorantis.elements import (CartesianState, CartesianVector, EquinoctialElements, KeplerianElements,
                                         KeplerianState)
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.time import Epoch

from conftest import vectors

MU = 398600.8  # km^3/s^2, WGS-72: the constant of the two-body conversions and of the verification output
MINUTES_PER_DAY = 1440.0
EPOCH = Epoch.from_days_since_1950(27033.5, TimeSystem.UTC)

# (a km, e, i deg, raan, argp, M): LEO, near-circular, near-equatorial, both at once, retrograde, polar,
# e = 0.9 just after perigee and at apogee, GEO, Molniya.
ORBITS = [
    (6778.137, 0.0012, 51.64, 247.46, 130.54, 325.03),
    (7000.0, 1e-9, 98.2, 10.0, 20.0, 30.0),
    (7200.0, 0.01, 1e-9, 120.0, 45.0, 200.0),
    (42164.0, 1e-8, 1e-8, 70.0, 80.0, 90.0),
    (8000.0, 0.05, 150.0, 300.0, 250.0, 10.0),
    (7500.0, 0.002, 90.0, 0.0, 359.0, 180.0),
    (66000.0, 0.9, 63.4, 40.0, 270.0, 5.0),
    (66000.0, 0.9, 28.5, 40.0, 270.0, 180.0),
    (26560.0, 0.74, 63.4, 200.0, 270.0, 120.0),
]


def elements_tuple(k):
    return (k.semi_major_axis, k.eccentricity, k.inclination, k.raan, k.argument_of_perigee, k.mean_anomaly)


def keplerian_state(orbit, frame=ReferenceFrame.TEME, kind=KeplerianType.Osculating):
    return KeplerianState(EPOCH, KeplerianElements(*orbit), frame, kind)


def cartesian_state(position, velocity, frame=ReferenceFrame.TEME):
    return CartesianState(EPOCH, CartesianVector(*position), CartesianVector(*velocity), frame)


def two_body_state(a, e, i, raan, argp, m):
    """Textbook elliptic two-body position and velocity (perifocal frame rotated by 3-1-3 angles)."""
    i, raan, argp, m = (math.radians(x) for x in (i, raan, argp, m))
    big_e = m if e < 0.8 else math.pi
    for _ in range(100):
        big_e -= (big_e - e * math.sin(big_e) - m) / (1.0 - e * math.cos(big_e))
    b = a * math.sqrt(1.0 - e * e)
    x, y = a * (math.cos(big_e) - e), b * math.sin(big_e)
    rate = math.sqrt(MU / a ** 3) / (1.0 - e * math.cos(big_e))
    vx, vy = -a * math.sin(big_e) * rate, b * math.cos(big_e) * rate
    c, s = math.cos, math.sin
    p = np.array([c(raan) * c(argp) - s(raan) * s(argp) * c(i), s(raan) * c(argp) + c(raan) * s(argp) * c(i),
                  s(argp) * s(i)])
    q = np.array([-c(raan) * s(argp) - s(raan) * c(argp) * c(i), -s(raan) * s(argp) + c(raan) * c(argp) * c(i),
                  c(argp) * s(i)])
    return x * p + y * q, vx * p + vy * q


def angle_difference(a, b):
    return (a - b + 180.0) % 360.0 - 180.0


def assert_state_close(actual, expected, rel):
    for a, e in zip(actual, expected):
        assert np.linalg.norm(a - e) <= rel * np.linalg.norm(e), (a, e)


# ---- Cartesian <-> Keplerian -----------------------------------------------------------------------


def verification_rows():
    """(position, velocity, a, e, i, raan, argp, M) from the lines of the public SGP4 verification output
    that carry two-body elements of the printed state."""
    text = (importlib.resources.files("sgp4") / "tcppver.out").read_text()
    rows = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) < 18 or "xx" in fields:
            continue
        numbers = [float(f) for f in fields[:14]]
        rows.append((numbers[1:4], numbers[4:7], *numbers[7:10], numbers[10], numbers[11], numbers[13]))
    return rows


def test_osculating_elements_match_the_sgp4_verification_output():
    rows = verification_rows()
    assert len(rows) > 400
    for position, velocity, a, e, i, raan, argp, m in rows:
        k = cartesian_state(position, velocity).to_keplerian()
        speed = np.linalg.norm(velocity)
        # a = 1 / (2/r - v^2/mu) turns the 5e-10 km/s rounding of the printed velocity into
        # 2 a^2 v dv / mu of semi-major axis (1e-3 km for the e = 0.99 orbit).
        assert k.semi_major_axis == pytest.approx(a, abs=1e-6 + 2 * a * a * speed * 1e-9 / MU)
        assert k.eccentricity == pytest.approx(e, abs=1e-6)
        assert k.inclination == pytest.approx(i, abs=1e-5)
        if math.sin(math.radians(i)) > 1e-3:
            assert abs(angle_difference(k.raan, raan)) < 1e-5
        if e > 1e-3:
            # The printed velocity has 9 decimals: at small e the perigee moves by about
            # (velocity rounding / |v|) / e radians, on top of the 5e-6 degree rounding of the print.
            limit = 1e-5 + math.degrees(2e-9 / (speed * e))
            assert abs(angle_difference(k.argument_of_perigee, argp)) < limit
            assert abs(angle_difference(k.mean_anomaly, m)) < limit


@pytest.mark.parametrize("orbit", ORBITS)
def test_keplerian_to_cartesian_matches_the_two_body_formulas(orbit):
    position, velocity = vectors(keplerian_state(orbit).to_cartesian())
    expected = two_body_state(*orbit)
    assert_state_close((position, velocity), expected, 1e-12)


@pytest.mark.parametrize("orbit", ORBITS)
def test_round_trips_between_keplerian_cartesian_and_equinoctial(orbit):
    state = keplerian_state(orbit)
    cartesian = state.to_cartesian()
    once = vectors(cartesian)
    back = cartesian.to_keplerian()
    # Cartesian -> Keplerian -> Cartesian is well conditioned for every orbit.
    assert_state_close(vectors(back.to_cartesian()), once, 1e-12)
    a, e, i, raan, argp, m = orbit
    got = elements_tuple(back)
    assert got[0] == pytest.approx(a, rel=1e-12)
    assert got[1] == pytest.approx(e, abs=1e-14)
    assert got[2] == pytest.approx(i, rel=1e-12, abs=1e-12)
    defined = i > 1e-6 and e > 1e-6  # elsewhere the node and the perigee are not defined on their own
    if defined:
        for value, expected in zip(got[3:], (raan, argp, m)):
            assert abs(angle_difference(value, expected)) < 1e-10
    # Equinoctial elements are defined for all of these orbits: both directions to 1e-12.
    equinoctial = KeplerianElements(*orbit).to_equinoctial()
    again = equinoctial.to_keplerian()
    assert again.semi_major_axis == pytest.approx(a, rel=1e-14)
    assert (again.eccentricity, again.inclination) == pytest.approx((e, i), rel=1e-12, abs=1e-15)
    if defined:
        for value, expected in zip(elements_tuple(again)[3:], (raan, argp, m)):
            assert abs(angle_difference(value, expected)) < 1e-10
    assert_state_close(vectors(keplerian_state(elements_tuple(again)).to_cartesian()), once, 1e-12)
    assert again.to_equinoctial().mean_motion == pytest.approx(equinoctial.mean_motion, rel=1e-14)


@pytest.mark.parametrize("orbit", ORBITS)
def test_equinoctial_elements_follow_their_definition(orbit):
    a, e, i, raan, argp, m = orbit
    equinoctial = KeplerianElements(*orbit).to_equinoctial()
    # Only mean_motion is readable: the other five are checked by building a set from their definition
    # and asking for the state it stands for.
    assert equinoctial.mean_motion == pytest.approx(math.sqrt(MU / a ** 3) * 86400.0 / (2 * math.pi), rel=1e-13)
    t = math.tan(math.radians(i) / 2.0)
    w, o = math.radians(argp + raan), math.radians(raan)
    rebuilt = EquinoctialElements(e * math.cos(w), e * math.sin(w), t * math.sin(o), t * math.cos(o),
                                  (m + argp + raan) % 360.0, equinoctial.mean_motion).to_keplerian()
    assert_state_close(vectors(keplerian_state(elements_tuple(rebuilt)).to_cartesian()),
                       two_body_state(*orbit), 1e-12)


# ---- mean motion, Kozai and Brouwer ----------------------------------------------------------------


def verification_satellites():
    text = (importlib.resources.files("sgp4") / "SGP4-VER.TLE").read_text()
    lines = [line[:69] for line in text.splitlines() if line.startswith(("1 ", "2 "))]
    return [Satrec.twoline2rv(lines[k], lines[k + 1], WGS72) for k in range(0, len(lines), 2)]


def test_kozai_mean_motion_inverts_sgp4s_brouwer_mean_motion():
    to_rev_per_day = MINUTES_PER_DAY / (2 * math.pi)
    satellites = verification_satellites()
    assert len(satellites) == 33
    for sat in satellites:
        brouwer, kozai = sat.no_unkozai * to_rev_per_day, sat.no_kozai * to_rev_per_day
        a = mean_motion_to_sma(brouwer)
        assert a == pytest.approx(sat.a * 6378.135, rel=1e-14)
        elements = KeplerianElements(a, sat.ecco, math.degrees(sat.inclo), 0.0, 0.0, 0.0)
        assert elements.get_mean_motion(KeplerianType.MeanKozaiGP) == pytest.approx(kozai, rel=1e-14)
        for kind in (KeplerianType.MeanBrouwerGP, KeplerianType.MeanBrouwerXP, KeplerianType.Osculating):
            assert elements.get_mean_motion(kind) == pytest.approx(brouwer, rel=1e-14)


def test_state_mean_motion_follows_its_own_type_and_the_type_setter_converts_nothing():
    elements = KeplerianElements(7000.0, 0.01, 51.6, 1.0, 2.0, 3.0)
    state = KeplerianState(EPOCH, elements, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    assert state.mean_motion == elements.get_mean_motion(KeplerianType.MeanKozaiGP)
    state.type = KeplerianType.Osculating
    assert state.type == KeplerianType.Osculating
    assert state.mean_motion == elements.get_mean_motion(KeplerianType.Osculating)
    assert state.mean_motion != elements.get_mean_motion(KeplerianType.MeanKozaiGP)
    assert elements_tuple(state) == elements_tuple(elements)
    with pytest.raises(TypeError, match="^argument 'keplerian_type': "):
        state.type = 6


@pytest.mark.parametrize("orbit", [(6778.137, 0.0012, 51.64, 247.46, 130.54, 325.03),
                                   (7200.0, 0.05, 98.0, 10.0, 300.0, 45.0),
                                   (7000.0, 0.001, 150.0, 200.0, 10.0, 90.0)])
def test_mean_elements_propagate_with_sgp4_back_to_the_osculating_state(orbit):
    mean = KeplerianElements(*orbit).to_mean()
    sat = Satrec()
    sat.sgp4init(WGS72, "i", 1, 27033.5, 0.0, 0.0, 0.0, mean.eccentricity, math.radians(mean.argument_of_perigee),
                 math.radians(mean.inclination), math.radians(mean.mean_anomaly),
                 mean.get_mean_motion(KeplerianType.MeanKozaiGP) * 2 * math.pi / MINUTES_PER_DAY,
                 math.radians(mean.raan))
    error, position, velocity = sat.sgp4_tsince(0.0)
    assert error == 0
    expected = vectors(keplerian_state(orbit).to_cartesian())
    # The mean set is iterated until the equinoctial elements agree to 1e-12.
    assert np.linalg.norm(np.array(position) - expected[0]) < 1e-8
    assert np.linalg.norm(np.array(velocity) - expected[1]) < 1e-11
    assert abs(mean.semi_major_axis - orbit[0]) > 1.0  # really mean, not the osculating set handed back


# ---- the records ---------------------------------------------------------------------------------


def test_apsis_radii_are_not_validated():
    elements = KeplerianElements(8000.0, 0.25, 98.0, 10.0, 20.0, 30.0)
    assert (elements.apoapsis, elements.periapsis) == (10000.0, 6000.0)
    elements.eccentricity = 1.5
    assert elements.periapsis == -4000.0
    state = keplerian_state((8000.0, 0.25, 98.0, 10.0, 20.0, 30.0))
    assert (state.apoapsis, state.periapsis) == (10000.0, 6000.0)


def test_states_copy_what_they_are_given_and_setters_replace_one_field():
    elements = KeplerianElements(7000.0, 0.01, 51.6, 1.0, 2.0, 3.0)
    state = KeplerianState(EPOCH, elements, ReferenceFrame.J2000, KeplerianType.MeanBrouwerGP)
    elements.semi_major_axis = 9000.0
    assert state.semi_major_axis == 7000.0
    assert state.frame == ReferenceFrame.J2000 and state.type == KeplerianType.MeanBrouwerGP
    assert state.epoch is not state.epoch
    state.epoch = Epoch.from_days_since_1950(100.0, TimeSystem.TAI)
    assert (state.epoch.days_since_1950, state.epoch.time_system) == (100.0, TimeSystem.TAI)
    assert elements_tuple(state) == (7000.0, 0.01, 51.6, 1.0, 2.0, 3.0)
    for name in ("semi_major_axis", "eccentricity", "inclination", "raan", "argument_of_perigee", "mean_anomaly"):
        setattr(elements, name, 1.25)
        assert getattr(elements, name) == 1.25
        with pytest.raises(AttributeError, match="can't delete attribute"):
            delattr(elements, name)
        with pytest.raises(AttributeError):
            setattr(state, name, 1.0)
    for name in ("epoch", "type"):
        with pytest.raises(AttributeError, match="can't delete attribute"):
            delattr(state, name)
    with pytest.raises(TypeError, match="^argument 'eccentricity': "):
        elements.eccentricity = "0.1"
    with pytest.raises(TypeError, match="^argument 'elements': "):
        KeplerianState(EPOCH, (7000.0, 0.0, 0.0, 0.0, 0.0, 0.0), ReferenceFrame.TEME, KeplerianType.Osculating)


def test_equinoctial_record_shows_only_its_mean_motion():
    equinoctial = EquinoctialElements(0.1, 0.2, 0.3, 0.4, 50.0, 15.5)
    assert equinoctial.mean_motion == 15.5
    for hidden in ("a_f", "a_g", "chi", "psi", "mean_longitude"):
        assert not hasattr(equinoctial, hidden)


# ---- frames and the state conversions ------------------------------------------------------------


def test_to_cartesian_and_to_keplerian_keep_frame_and_epoch_and_give_osculating_sets():
    epoch = Epoch.from_days_since_1950(25000.25, TimeSystem.TAI)
    state = KeplerianState(epoch, KeplerianElements(*ORBITS[0]), ReferenceFrame.EFG, KeplerianType.MeanKozaiGP)
    cartesian = state.to_cartesian()
    assert cartesian.get_frame() == ReferenceFrame.EFG
    assert (cartesian.epoch.days_since_1950, cartesian.epoch.time_system) == (25000.25, TimeSystem.TAI)
    # A mean set is treated as osculating: the two-body state of the same numbers.
    assert_state_close(vectors(cartesian), two_body_state(*ORBITS[0]), 1e-12)
    back = cartesian.to_keplerian()
    assert back.frame == ReferenceFrame.EFG and back.type == KeplerianType.Osculating
    assert (back.epoch.days_since_1950, back.epoch.time_system) == (25000.25, TimeSystem.TAI)


@pytest.mark.parametrize("frame", [ReferenceFrame.TEME, ReferenceFrame.EFG, ReferenceFrame.ECR, ReferenceFrame.J2000])
def test_keplerian_to_frame_goes_through_position_and_velocity(frame):
    state = keplerian_state(ORBITS[4], ReferenceFrame.TEME, KeplerianType.MeanBrouwerGP)
    converted = state.to_frame(frame)
    assert converted.frame == frame and converted.type == KeplerianType.Osculating
    assert converted.epoch.days_since_1950 == EPOCH.days_since_1950
    expected = vectors(state.to_cartesian().to_frame(frame))
    assert_state_close(vectors(converted.to_cartesian()), expected, 1e-12)
    if frame == ReferenceFrame.TEME:
        assert elements_tuple(converted) == pytest.approx(ORBITS[4], rel=1e-11)
