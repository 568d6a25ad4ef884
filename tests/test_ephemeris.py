"""Ephemerides: SGP4 sampled into libsaal's external-ephemeris store, read back by interpolation, and
the points, frames, epochs and keys they hold."""
import math

import pytest
from sgp4.api import Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE, CartesianState, CartesianVector, Ephemeris
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.time import Epoch, TimeSpan

from conftest import is_internal_abort, trimmed_sample_sets, utc, vectors, verification_sets

SETS = {name: (line_1, line_2) for name, line_1, line_2 in trimmed_sample_sets()}
VERIFICATION = {line_1[2:7]: (line_1, line_2) for line_1, line_2 in verification_sets()}
ISS = SETS["ISS (ZARYA)"]


def satellite_of(lines):
    return Satellite.from_tle(TLE.from_lines(*lines))


def epoch_of(satellite):
    return satellite.keplerian_state.epoch.days_since_1950


def same_state(a, b):
    return (a.position.x, a.position.y, a.position.z, a.velocity.x, a.velocity.y, a.velocity.z) == (
        b.position.x, b.position.y, b.position.z, b.velocity.x, b.velocity.y, b.velocity.z)


def sampled_state_agrees(sampled, direct):
    """States after the start are propagated in batches, which give the one-time call's state to
    1e-9 km (and its velocity to 1e-12 km/s)."""
    (p, v), (q, w) = vectors(sampled), vectors(direct)
    return math.dist(p, q) < 1e-9 and math.dist(v, w) < 1e-12


def position_error(state, reference):
    p = state.position
    return math.dist((p.x, p.y, p.z), reference)


# Worst position error (km) a quarter, a half and three quarters of the way between samples,
# against the sgp4 package, over one day from the element set's epoch: (centred windows, the three
# intervals at each end of the span).
#
# Why the bounds are what they are: SGP4's velocity is not the exact time derivative of its
# position (2e-5 km/s apart in LEO, 8e-5 km/s in GEO, measured by differencing the sgp4 package),
# and the Hermite interpolant honours both, so its error grows with that mismatch times the step.
# Half-way between samples a centred window cancels the mismatch by symmetry, which is why the
# quarter points are checked too: there the interior error is what the mismatch leaves. Near the
# ends of the span the window narrows rather than lie on one side, which would magnify the mismatch
# to 0.1-0.3 km in LEO, 0.4-0.8 km in GEO and 4 km for Molniya at 5-10 minute steps; the end
# intervals now stay within about five times the interior error. Molniya orbits add plain
# truncation error: a 10-minute window spans most of a perigee passage at 10 km/s.
BOUNDS = {
    "LEO": {1: (4e-4, 1.5e-3), 5: (2.5e-3, 1e-2), 10: (6e-3, 2e-2)},
    "GEO": {1: (1e-3, 4e-3), 5: (5e-3, 2e-2), 10: (1e-2, 4e-2)},
    "Molniya": {1: (1.5e-2, 2e-2), 5: (0.1, 0.13), 10: (0.3, 0.35)},
}
ORBITS = [("LEO", SETS["ISS (ZARYA)"]), ("LEO", SETS["HST"]), ("GEO", SETS["INTELSAT 26 (IS-26)"]),
          ("Molniya", VERIFICATION["08195"])]


@pytest.mark.parametrize("orbit_class, lines", ORBITS, ids=[f"{c}-{l[0][2:7]}" for c, l in ORBITS])
@pytest.mark.parametrize("step_minutes", [1, 5, 10])
def test_interpolated_states_agree_with_the_sgp4_package_between_samples(orbit_class, lines, step_minutes,
                                                                         no_key_leaks):
    sat = satellite_of(lines)
    reference = Satrec.twoline2rv(*lines)
    t0 = epoch_of(sat)
    ephemeris = sat.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(step_minutes))
    n = ephemeris.number_of_states
    assert n == 1440 // step_minutes + 1
    centred, ends = 0.0, 0.0
    for i in range(n - 1):
        for fraction in (0.25, 0.5, 0.75):
            t = t0 + (i + fraction) * step_minutes / 1440.0
            state = ephemeris.get_state_at_epoch(utc(t))
            error, r, _ = reference.sgp4_tsince((t - t0) * 1440.0)
            assert error == 0
            if 3 <= i < n - 4:
                centred = max(centred, position_error(state, r))
            else:
                ends = max(ends, position_error(state, r))
    centred_bound, ends_bound = BOUNDS[orbit_class][step_minutes]
    assert centred < centred_bound
    assert ends < ends_bound, f"end intervals {ends:.2e} km, centred {centred:.2e} km"


def test_the_step_is_capped_at_a_quarter_of_the_span_and_points_are_sgp4_states(no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat)
    capped = sat.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_days(1.0))
    hourly = sat.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_hours(1.0))
    assert (capped.number_of_states, hourly.number_of_states) == (5, 25)
    # Stored points come back as they went in, so a point that is not where it should be shows as
    # a difference from SGP4 at that time (the sampled states are the batch path's, equal to the
    # one-time call's to 1e-9 km).
    for k in range(5):
        t = utc(t0 + 0.25 * k)
        assert sampled_state_agrees(capped.get_state_at_epoch(t), sat.get_state_at_epoch(t))
    assert capped.satellite_id == sat.id
    assert capped.key > 0 and hourly.key > 0 and capped.key != hourly.key


@pytest.mark.parametrize("span_days", [-0.5, 0.0])
def test_an_empty_or_backward_span_holds_the_start_alone(span_days, no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat) + 0.1
    ephemeris = sat.get_ephemeris(utc(t0), utc(t0 + span_days), TimeSpan.from_minutes(10))
    assert ephemeris.number_of_states == 1
    assert same_state(ephemeris.get_state_at_epoch(utc(t0)), sat.get_state_at_epoch(utc(t0)))


@pytest.mark.parametrize("start_system, end_system", [(TimeSystem.UTC, TimeSystem.TAI),
                                                      (TimeSystem.UT1, TimeSystem.UTC),
                                                      (TimeSystem.TAI, TimeSystem.UTC)])
def test_the_span_runs_between_the_instants_of_its_ends(start_system, end_system, no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat)
    start = Epoch.from_days_since_1950(t0, start_system)
    end = Epoch.from_days_since_1950(t0 + 1.0, end_system)
    ephemeris = sat.get_ephemeris(start, end, TimeSpan.from_days(1.0))
    # The points are taken and stored at UTC counts, from the start's to the end's.
    first, last = (e.to_system(TimeSystem.UTC).days_since_1950 for e in (start, end))
    step = (last - first) * 1440.0 * 0.25 * 0.0006944444444444445
    expected = [first + k * step for k in range(10) if first + k * step <= last + 1e-10]
    assert ephemeris.number_of_states == len(expected)
    for t in (expected[1], expected[-1]):
        assert sampled_state_agrees(ephemeris.get_state_at_epoch(utc(t)), sat.get_state_at_epoch(utc(t)))


BAD_SAMPLINGS = [
    ("zero step", 0.0, 1.0, TimeSpan.from_days(0.0)),
    ("negative step", 0.0, 1.0, TimeSpan.from_minutes(-5)),
    ("NaN step", 0.0, 1.0, TimeSpan.from_days(math.nan)),
    ("infinite step", 0.0, 1.0, TimeSpan.from_days(math.inf)),
    ("negative step, backward span", 0.0, -1.0, TimeSpan.from_minutes(-5)),
    ("step lost in the day count", 0.0, 1.0, TimeSpan.from_days(1e-13)),
    ("NaN end", 0.0, math.nan, TimeSpan.from_minutes(5)),
    ("infinite end", 0.0, math.inf, TimeSpan.from_minutes(5)),
    ("NaN start", math.nan, 1.0, TimeSpan.from_minutes(5)),
    ("over ten million points", 0.0, 7000.0, TimeSpan.from_seconds(60)),
]


@pytest.mark.parametrize("case, start_offset, end_offset, step", BAD_SAMPLINGS, ids=[c[0] for c in BAD_SAMPLINGS])
def test_samplings_that_could_not_end_are_refused(case, start_offset, end_offset, step, no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat)
    with pytest.raises(ValueError):
        sat.get_ephemeris(utc(t0 + start_offset), utc(t0 + end_offset), step)
    # Refused before anything is propagated: a satellite without a propagator is refused alike.
    with pytest.raises(ValueError):
        Satellite().get_ephemeris(utc(t0 + start_offset), utc(t0 + end_offset), step)


def test_no_ephemeris_without_a_state_at_every_sample(no_key_leaks):
    assert Satellite().get_ephemeris(utc(25000.0), utc(25001.0), TimeSpan.from_minutes(10)) is None
    # The verification set's 28350 decays about a day after its epoch: SGP4 fails part way and the
    # points made so far are handed back.
    decaying = satellite_of(VERIFICATION["28350"])
    t0 = epoch_of(decaying)
    assert decaying.get_ephemeris(utc(t0), utc(t0 + 0.5), TimeSpan.from_minutes(10)) is not None
    assert decaying.get_ephemeris(utc(t0), utc(t0 + 2.0), TimeSpan.from_minutes(10)) is None


@pytest.mark.parametrize("function, outcome", [("Sgp4PropDs50UtcPosVel", "none"),
                                               ("ExtEphAddSat", "abort"),
                                               ("ExtEphAddSatEphem", "abort")])
def test_failures_while_sampling_hand_every_key_back(function, outcome, no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat)
    no_key_leaks.fail_next(function)
    if outcome == "none":
        assert sat.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(10)) is None
    else:
        with pytest.raises(BaseException) as raised:
            sat.get_ephemeris(utc(t0), utc(t0 + 1.0), TimeSpan.from_minutes(10))
        assert is_internal_abort(raised.value)
        assert f"{function}: injected failure" in str(raised.value)


# ---- Ephemeris built from Python ------------------------------------------------------------

def teme_state(ds50, time_system=TimeSystem.UTC, x=7000.0):
    return CartesianState(Epoch.from_days_since_1950(ds50, time_system), CartesianVector(x, 100.0, -50.0),
                          CartesianVector(0.1, 7.5, 1.0), ReferenceFrame.TEME)


def test_constructor_and_properties(no_key_leaks):
    first = Ephemeris("site-1", None, teme_state(27000.0))
    second = Ephemeris("sat-2", 25544, teme_state(27000.0))
    assert (first.satellite_id, first.number_of_states) == ("site-1", 1)
    assert second.key > 0 and first.key > 0 and second.key != first.key
    assert not hasattr(first, "norad_id")
    with pytest.raises(TypeError, match="state"):
        Ephemeris("x", None, CartesianVector(1.0, 2.0, 3.0))
    with pytest.raises(TypeError, match="norad_id"):
        Ephemeris("x", "25544", teme_state(27000.0))


def test_states_go_in_in_any_order_and_read_back_where_they_were_stored(no_key_leaks):
    ephemeris = Ephemeris("sat", None, teme_state(27000.0))
    for ds50, x in [(27000.02, 7001.0), (27000.01, 7002.0), (26999.99, 7003.0)]:
        assert ephemeris.add_state(teme_state(ds50, x=x)) is None
    assert ephemeris.number_of_states == 4
    # Read at a TAI epoch of the instant of a stored state (to the count's round trip through TAI).
    tai = utc(27000.01).to_system(TimeSystem.TAI)
    back = ephemeris.get_state_at_epoch(tai)
    assert back.position.x == pytest.approx(7002.0, abs=1e-5)
    assert back.get_frame() == ReferenceFrame.TEME
    assert (back.epoch.days_since_1950, back.epoch.time_system) == (tai.days_since_1950, TimeSystem.TAI)
    assert ephemeris.get_state_at_epoch(utc(27000.03)) is None
    assert ephemeris.get_state_at_epoch(utc(math.nan)) is None
    # A second point at a stored time is the caller's fault: a ValueError with libsaal's text.
    with pytest.raises(ValueError, match="already has a point at ds50 27000.01"):
        ephemeris.add_state(teme_state(27000.01))
    assert ephemeris.number_of_states == 4


def test_states_are_stored_in_teme_at_their_utc_instant(no_key_leaks):
    sat = satellite_of(ISS)
    t0 = epoch_of(sat)
    teme = [sat.get_state_at_epoch(utc(t0 + k / 1440.0)) for k in range(10)]
    j2000 = [s.to_frame(ReferenceFrame.J2000) for s in teme]
    ephemeris = Ephemeris(sat.id, None, j2000[0])
    for state in j2000[1:]:
        ephemeris.add_state(state)
    for k in (0, 4):
        back = ephemeris.get_state_at_epoch(utc(t0 + k / 1440.0))
        assert back.get_frame() == ReferenceFrame.TEME
        assert math.dist((back.position.x, back.position.y, back.position.z),
                         (teme[k].position.x, teme[k].position.y, teme[k].position.z)) < 1e-6
    # A state labelled TAI is filed under the UTC instant it names.
    tai = Epoch.from_days_since_1950(27000.5, TimeSystem.TAI)
    labelled = Ephemeris("tai", None, CartesianState(tai, CartesianVector(7000.0, 0.0, 0.0),
                                                     CartesianVector(0.0, 7.5, 0.0), ReferenceFrame.TEME))
    assert labelled.get_state_at_epoch(utc(tai.to_system(TimeSystem.UTC).days_since_1950)).position.x == 7000.0
    assert labelled.get_state_at_epoch(utc(27000.5)) is None


def test_libsaal_failures_of_the_ephemeris_calls(no_key_leaks):
    no_key_leaks.fail_next("ExtEphAddSatEphem")
    with pytest.raises(ValueError, match="^ExtEphAddSatEphem: injected failure$"):
        Ephemeris("sat", None, teme_state(27000.0))
    ephemeris = Ephemeris("sat", None, teme_state(27000.0))
    no_key_leaks.fail_next("ExtEphGetNumPts")
    with pytest.raises(RuntimeError, match="^ExtEphGetNumPts: injected failure$"):
        ephemeris.number_of_states
    no_key_leaks.fail_next("ExtEphDs50UTC")
    assert ephemeris.get_state_at_epoch(utc(27000.0)) is None
    assert ephemeris.get_state_at_epoch(utc(27000.0)) is not None


def state_with(epoch=27000.0, time_system=TimeSystem.UTC, position=(7000.0, 0.0, 0.0), velocity=(0.0, 7.5, 0.0),
               frame=ReferenceFrame.TEME):
    return CartesianState(Epoch.from_days_since_1950(epoch, time_system), CartesianVector(*position),
                          CartesianVector(*velocity), frame)


# States no ephemeris can hold, in every time system and frame that would convert them first.
NON_FINITE_STATES = [
    (state_with(epoch=math.nan), "epoch"),
    (state_with(epoch=math.inf, time_system=TimeSystem.TAI), "epoch"),
    (state_with(epoch=-math.inf, time_system=TimeSystem.TT, frame=ReferenceFrame.J2000), "epoch"),
    (state_with(position=(math.nan, 0.0, 0.0)), "position"),
    (state_with(position=(0.0, 0.0, math.inf), frame=ReferenceFrame.EFG), "position"),
    (state_with(velocity=(0.0, -math.inf, 0.0), time_system=TimeSystem.UT1), "velocity"),
]


@pytest.mark.parametrize("state, what", NON_FINITE_STATES)
def test_a_non_finite_state_is_a_value_error_and_nothing_is_kept(state, what, no_key_leaks):
    text = f"^An ephemeris state needs a finite epoch, position and velocity; its {what} is not finite$"
    with pytest.raises(ValueError, match=text):
        Ephemeris("sat", None, state)
    ephemeris = Ephemeris("sat", None, teme_state(27000.0))
    with pytest.raises(ValueError, match=text):
        ephemeris.add_state(state)
    assert ephemeris.number_of_states == 1
    assert ephemeris.get_state_at_epoch(utc(27000.0)).position.x == 7000.0
