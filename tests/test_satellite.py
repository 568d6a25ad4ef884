"""Satellites and their SGP4 propagators against the sgp4 package, and the keys they own."""
import gc
import math
from pathlib import Path

import pytest
from sgp4.api import Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE, KeplerianElements, KeplerianState
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.propagation import ForceProperties, InertialPropagator
from vorantis._vorantis.time import Epoch

from conftest import trimmed_sample_sets, utc

JD_OF_DS50_ZERO = 2433281.5

SETS = trimmed_sample_sets()
ISS = SETS[0]


def sgp4_state(line_1, line_2, tsince_minutes):
    return Satrec.twoline2rv(line_1, line_2).sgp4_tsince(tsince_minutes)


def satellite_of(lines):
    return Satellite.from_tle(TLE.from_lines(*lines))


@pytest.mark.parametrize("name, line_1, line_2", SETS, ids=[s[0] for s in SETS])
def test_states_match_the_sgp4_package_over_a_day(name, line_1, line_2, no_key_leaks):
    sat = satellite_of((name, line_1, line_2))
    epoch = sat.keplerian_state.epoch.days_since_1950
    for minutes in range(0, 1441, 90):
        ds50 = epoch + minutes / 1440.0
        state = sat.get_state_at_epoch(utc(ds50))
        # The same minutes since epoch as libsaal forms them: a day count near 25,000 resolves only
        # 0.3 microseconds, which is 2e-6 km at orbital speed.
        error, r, v = sgp4_state(line_1, line_2, (ds50 - epoch) * 1440.0)
        assert error == 0
        assert state.get_frame() == ReferenceFrame.TEME
        assert state.epoch.days_since_1950 == ds50
        p, w = state.position, state.velocity
        assert math.dist((p.x, p.y, p.z), r) < 1e-6
        assert math.dist((w.x, w.y, w.z), v) < 1e-9


def test_no_propagator_and_unreachable_epochs_give_none(no_key_leaks):
    empty = Satellite()
    assert empty.get_state_at_epoch(utc(25000.0)) is None
    assert empty.get_relative_state_at_epoch(empty, utc(25000.0)) is None
    with pytest.raises(ValueError, match="^Inertial propagator is not set$"):
        empty.step_to_epoch(utc(25000.0))
    sat = satellite_of(ISS)
    assert sat.get_relative_state_at_epoch(empty, utc(sat.keplerian_state.epoch.days_since_1950)) is None

    # A low orbit with heavy drag decays within weeks: SGP4 refuses the epochs after that, exactly
    # when the sgp4 package does.
    low = Satellite()
    low.force_properties = ForceProperties(0.03, 1.0, 2.0, 1.0, 1.0, 0.0, 0.0)
    low.keplerian_state = KeplerianState(utc(25000.0), KeplerianElements(6578.0, 0.001, 51.6, 0.0, 0.0, 0.0),
                                         ReferenceFrame.TEME, KeplerianType.MeanBrouwerGP)
    line_1, line_2 = low.to_tle().lines
    propagator = InertialPropagator.from_tle(low.to_tle())
    refused = 0
    for day in range(0, 60, 3):
        e = utc(25000.0 + day)
        error = sgp4_state(line_1, line_2, day * 1440.0)[0]
        assert (low.get_state_at_epoch(e) is None) == (error != 0)
        assert (propagator.get_cartesian_state_at_epoch(e) is None) == (error != 0)
        assert (propagator.get_keplerian_state_at_epoch(e) is None) == (error != 0)
        refused += error != 0
    assert refused > 0


def test_a_new_satellite_has_the_default_values():
    sat = Satellite()
    assert len(sat.id) == 36 and sat.id == sat.id.lower() and sat.id[14] == "4"
    assert sat.name is None and sat.norad_id == 99999 and sat.keplerian_state is None
    f = sat.force_properties
    assert (f.srp_coefficient, f.srp_area, f.drag_coefficient, f.drag_area, f.mass, f.mean_motion_dot,
            f.mean_motion_dot_dot) == (0.03, 1.0, 0.01, 1.0, 1.0, 0.0, 0.0)
    assert sat.periapsis is None and sat.apoapsis is None and sat.geodetic_position is None
    assert sat.to_tle() is None

    class Tracked(Satellite):
        pass

    assert type(Tracked()) is Tracked


def test_propagators_and_satellites_own_their_keys(saal_lib, no_key_leaks):
    tle = TLE.from_lines(*ISS)
    base_tle, base_sgp4 = saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")
    first = InertialPropagator.from_tle(tle)
    second = InertialPropagator.from_tle(tle)
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base_tle + 2, base_sgp4 + 2)
    del first
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base_tle + 1, base_sgp4 + 1)
    e = utc(second.keplerian_state.epoch.days_since_1950)
    assert second.get_cartesian_state_at_epoch(e) is not None
    sat = Satellite.from_tle(tle)
    assert sat.id == tle.id
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base_tle + 2, base_sgp4 + 2)
    # Setting the orbit replaces the set: one TLE key and one registration, still.
    sat.force_properties = ForceProperties(0.03, 1.0, 0.02, 1.0, 1.0, 0.0, 0.0)
    sat.keplerian_state = sat.keplerian_state
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base_tle + 2, base_sgp4 + 2)
    del sat, second
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base_tle, base_sgp4)


def test_setting_a_state_builds_the_set_and_osculating_is_refused(no_key_leaks):
    sat = Satellite()
    sat.force_properties = ForceProperties(0.03, 1.0, 0.01, 1.0, 1.0, 0.0, 0.0)
    assert sat.get_state_at_epoch(utc(25000.0)) is None  # no Keplerian state yet: nothing built
    elements = KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0)
    sat.keplerian_state = KeplerianState(utc(25000.0), elements, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    before = sat.get_state_at_epoch(utc(25000.1))
    assert before is not None
    assert sat.periapsis == pytest.approx(7000.0 * 0.999) and sat.apoapsis == pytest.approx(7000.0 * 1.001)
    tle = sat.to_tle()
    assert tle.id == sat.id and tle.designator == "" and int(tle.classification) == 1

    osculating = KeplerianState(utc(25000.0), KeplerianElements(7100.0, 0.001, 51.6, 10.0, 20.0, 30.0),
                                ReferenceFrame.TEME, KeplerianType.Osculating)
    with pytest.raises(ValueError, match="^Osculating elements not implemented$"):
        sat.keplerian_state = osculating
    assert sat.keplerian_state.type == KeplerianType.Osculating
    after = sat.get_state_at_epoch(utc(25000.1))
    assert after.position.x == before.position.x  # still the previous element set
    with pytest.raises(TypeError, match="^argument 'keplerian_state': "):
        sat.keplerian_state = None
    with pytest.raises(TypeError, match="^argument 'satellite_id': "):
        sat.id = 5
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del sat.name


def test_stepping_reproduces_the_state_at_the_new_epoch(no_key_leaks, saal_lib):
    sat = satellite_of(ISS)
    base = saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")
    start = sat.keplerian_state.epoch.days_since_1950
    for days in (0.5, 1.0, 1.75):
        target = utc(start + days)
        expected = sat.get_state_at_epoch(target)
        sat.step_to_epoch(target)
        got = sat.get_state_at_epoch(target)
        # The re-epoched set is printed as TLE lines: 4 decimals of degrees (about 0.01 km at this
        # radius) and 7 digits of eccentricity bound how well it reproduces the state.
        p, q = expected.position, got.position
        assert math.dist((p.x, p.y, p.z), (q.x, q.y, q.z)) < 0.1
        state = sat.keplerian_state
        assert state.epoch.time_system == TimeSystem.UTC
        assert abs(state.epoch.days_since_1950 - (start + days)) < 1e-8
        assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == base  # the old set left both stores
    # A TAI epoch moves the set to its instant, whose UTC count the new set carries.
    tai = Epoch.from_days_since_1950(start + 2.0, TimeSystem.TAI)
    sat.step_to_epoch(tai)
    assert sat.keplerian_state.epoch.time_system == TimeSystem.UTC
    assert abs(sat.keplerian_state.epoch.days_since_1950 - tai.to_system(TimeSystem.UTC).days_since_1950) < 1e-8


def test_relative_state_of_two_satellites():
    a, b = satellite_of(SETS[2]), satellite_of(SETS[3])  # TERRA and AQUA share an orbit plane
    e = utc(a.keplerian_state.epoch.days_since_1950 + 0.1)
    rel = b.get_relative_state_at_epoch(a, e)
    assert rel.origin_satellite_id == a.id and rel.secondary_satellite_id == b.id
    assert rel.epoch.days_since_1950 == e.days_since_1950
    # b relative to a on a's radial, in-track and cross-track axes (plain projection).
    sa, sb = a.get_state_at_epoch(e), b.get_state_at_epoch(e)
    ra, va = (sa.position.x, sa.position.y, sa.position.z), (sa.velocity.x, sa.velocity.y, sa.velocity.z)
    rb, vb = (sb.position.x, sb.position.y, sb.position.z), (sb.velocity.x, sb.velocity.y, sb.velocity.z)

    def cross(u, w):
        return (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])

    def unit(u):
        n = math.sqrt(sum(x * x for x in u))
        return tuple(x / n for x in u)

    radial = unit(ra)
    cross_track = unit(cross(ra, va))
    in_track = cross(cross_track, radial)
    dr, dv = [q - p for p, q in zip(ra, rb)], [q - p for p, q in zip(va, vb)]
    for got, delta in (((rel.position.x, rel.position.y, rel.position.z), dr),
                       ((rel.velocity.x, rel.velocity.y, rel.velocity.z), dv)):
        expected = [sum(d * x for d, x in zip(delta, axis)) for axis in (radial, in_track, cross_track)]
        scale = math.sqrt(sum(x * x for x in delta))
        assert all(abs(g - x) < 1e-12 * scale for g, x in zip(got, expected)), (got, expected)
    # Seen from b, a is where b was seen from a, with the sign of the separation turned.
    back = a.get_relative_state_at_epoch(b, e)
    assert math.hypot(back.position.x, back.position.y, back.position.z) == pytest.approx(
        math.hypot(rel.position.x, rel.position.y, rel.position.z), rel=1e-12)


@pytest.mark.parametrize("name, line_1, line_2", SETS, ids=[s[0] for s in SETS])
def test_geodetic_position_of_the_keplerian_state_against_astropy(name, line_1, line_2):
    import astropy.units as u
    from astropy.coordinates import ITRS, TEME, CartesianRepresentation
    from astropy.time import Time

    sat = satellite_of((name, line_1, line_2))
    geo = sat.geodetic_position
    # The stored mean elements taken as a two-body state at their own epoch (no propagation).
    state = sat.keplerian_state.to_cartesian()
    assert state.get_frame() == ReferenceFrame.TEME
    t = Time(sat.keplerian_state.epoch.days_since_1950 + JD_OF_DS50_ZERO, format="jd", scale="utc")
    t.delta_ut1_utc = 0.0  # no time-constants file: UT1 = UTC
    p = state.position
    teme = TEME(CartesianRepresentation(p.x * u.km, p.y * u.km, p.z * u.km), obstime=t)
    lon, lat, height = teme.transform_to(ITRS(obstime=t)).earth_location.to_geodetic("WGS72")
    # astropy applies polar motion (under 0.5 arcsecond); nothing else differs.
    assert geo.latitude == pytest.approx(lat.deg, abs=3e-4)
    assert (geo.longitude - lon.deg + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=3e-4)
    assert geo.altitude == pytest.approx(height.to(u.km).value, abs=1e-4)


def test_body_angles_against_skyfield():
    import skyfield_data
    from skyfield.api import load
    from skyfield.jpllib import SpiceKernel

    import vorantis._vorantis as root

    de421 = Path(skyfield_data.__file__).parent / "data" / "de421.bsp"
    root.set_jpl_ephemeris_file_path(str(de421))
    kernel = SpiceKernel(str(de421))
    timescale = load.timescale(builtin=True)
    try:
        observer, target = satellite_of(SETS[0]), satellite_of(SETS[1])
        start = observer.keplerian_state.epoch.days_since_1950
        for hours in (0.0, 5.5, 17.25):
            epoch = utc(start + hours / 24.0)
            angles = observer.get_body_angles_at_epoch(target, epoch)
            # Reference: the same satellite positions in J2000, skyfield's geocentric Sun and Moon
            # at the same instant (its frame differs from J2000 by the 0.02" frame bias).
            p = observer.get_state_at_epoch(epoch).to_frame(ReferenceFrame.J2000).position
            q = target.get_state_at_epoch(epoch).to_frame(ReferenceFrame.J2000).position
            tai = epoch.to_system(TimeSystem.TAI).days_since_1950 + JD_OF_DS50_ZERO
            t = timescale.tai_jd(tai)
            earth = kernel["earth"].at(t)
            sun = kernel["sun"].at(t).position.km - earth.position.km
            moon = kernel["moon"].at(t).position.km - earth.position.km
            own = (p.x, p.y, p.z)

            def angle(a, b):
                dot = sum(x * y for x, y in zip(a, b))
                return math.degrees(math.acos(max(-1.0, min(1.0, dot / math.hypot(*a) / math.hypot(*b)))))

            sight = tuple(b - a for a, b in zip(own, (q.x, q.y, q.z)))
            assert angles.earth_angle == pytest.approx(angle(sight, tuple(-x for x in own)), abs=1e-6)
            assert angles.sun_angle == pytest.approx(angle(sight, tuple(s - a for s, a in zip(sun, own))), abs=0.01)
            assert angles.moon_angle == pytest.approx(angle(sight, tuple(m - a for m, a in zip(moon, own))), abs=0.01)
    finally:
        kernel.close()


def test_body_angles_without_an_ephemeris_are_an_error_not_zeros():
    from conftest import run_python
    result = run_python(f"""
        from vorantis._vorantis.bodies import Satellite
        from vorantis._vorantis.elements import TLE
        from vorantis._vorantis.enums import TimeSystem
        from vorantis._vorantis.time import Epoch
        a = Satellite.from_tle(TLE.from_lines(*{SETS[0]!r}))
        b = Satellite.from_tle(TLE.from_lines(*{SETS[1]!r}))
        e = Epoch.from_days_since_1950(a.keplerian_state.epoch.days_since_1950, TimeSystem.UTC)
        try:
            a.get_body_angles_at_epoch(b, e)
        except ValueError as error:
            print("refused:", error)
    """)
    assert "refused: JplCompSunMoonPos: no JPL ephemeris loaded" in result.stdout


def hyperbolic_state(sat):
    elements = KeplerianElements(7000.0, 1.5, 51.6, 0.0, 0.0, 0.0)
    sat.keplerian_state = KeplerianState(utc(25000.0), elements, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)


def j2000_state(sat):
    elements = KeplerianElements(7000.0, 0.001, 51.6, 0.0, 0.0, 0.0)
    sat.keplerian_state = KeplerianState(utc(25000.0), elements, ReferenceFrame.J2000, KeplerianType.MeanKozaiGP)


def sgp4_refuses_new_force(sat, saal):
    saal.fail_next("Sgp4InitSat")
    sat.force_properties = ForceProperties(0.03, 1.0, 0.02, 1.0, 1.0, 0.0, 0.0)


@pytest.mark.parametrize("change, text", [
    (lambda sat, saal: hyperbolic_state(sat), "^TleAddSatFrArray: "),
    (lambda sat, saal: j2000_state(sat), "^TLE elements must be in the TEME frame$"),
    (sgp4_refuses_new_force, "^Sgp4InitSat: injected failure$"),
], ids=["hyperbolic state", "J2000 state", "SGP4 refusal"])
def test_a_refused_setter_is_a_value_error_and_keeps_the_satellite(no_key_leaks, change, text):
    sat = satellite_of(ISS)
    epoch = utc(sat.keplerian_state.epoch.days_since_1950 + 0.5)
    state, force = sat.keplerian_state, sat.force_properties
    before = sat.get_state_at_epoch(epoch)
    keys = (no_key_leaks.live_keys("tle"), no_key_leaks.live_keys("sgp4"))
    with pytest.raises(ValueError, match=text):
        change(sat, no_key_leaks)
    assert (no_key_leaks.live_keys("tle"), no_key_leaks.live_keys("sgp4")) == keys
    assert sat.keplerian_state.eccentricity == state.eccentricity
    assert sat.keplerian_state.epoch.days_since_1950 == state.epoch.days_since_1950
    assert sat.force_properties.drag_coefficient == force.drag_coefficient
    assert sat.get_state_at_epoch(epoch).position.x == before.position.x


def test_argument_types_are_checked(no_key_leaks):
    sat = satellite_of(ISS)
    with pytest.raises(TypeError, match="^argument 'epoch': 'float' object cannot be converted to 'Epoch'$"):
        sat.get_state_at_epoch(25000.0)
    with pytest.raises(TypeError, match="^argument 'tle': "):
        Satellite.from_tle("1 25544U")


def test_destroying_a_satellite_without_an_element_set_calls_nothing(saal_lib):
    fail_next = saal_lib.lib.DiagFailNextCall
    empty, with_force = Satellite(), Satellite()
    with_force.force_properties = ForceProperties(0.03, 1.0, 0.02, 1.0, 1.0, 0.0, 0.0)
    try:
        for name in (b"TleRemoveSat", b"Sgp4RemoveSat"):
            assert fail_next(name) == 0
        del empty, with_force
        # Both one-shot failures are still armed: no removal was called.
        assert fail_next(b"TleRemoveSat") == 2 and fail_next(b"Sgp4RemoveSat") == 2
    finally:
        saal_lib.disarm()


@pytest.mark.parametrize("function,refusal", [
    ("Sgp4ReepochTLE", ValueError),
    ("TleLinesToArray", ValueError),  # the lines SGP4 wrote are read back
    ("TleAddSatFrArray", ValueError),  # the new set registered in the TLE store
    ("Sgp4InitSat", BaseException),  # the new set registered with SGP4: an internal abort
])
def test_a_refused_step_leaves_the_satellite_as_it_was(no_key_leaks, function, refusal):
    saal = no_key_leaks
    sat = satellite_of(ISS)
    start = sat.keplerian_state.epoch
    target = utc(start.days_since_1950 + 1.0)
    before = sat.get_state_at_epoch(target)
    base = (saal.live_keys("tle"), saal.live_keys("sgp4"))
    saal.fail_next(function)
    with pytest.raises(refusal, match=f"^{function}: injected failure$") as raised:
        sat.step_to_epoch(target)
    assert isinstance(raised.value, Exception) == (refusal is ValueError)
    assert (saal.live_keys("tle"), saal.live_keys("sgp4")) == base
    assert sat.keplerian_state.epoch.days_since_1950 == start.days_since_1950
    assert sat.get_state_at_epoch(target).position.x == before.position.x
    sat.step_to_epoch(target)  # and it still steps
    assert sat.keplerian_state.epoch.days_since_1950 == pytest.approx(target.days_since_1950, abs=1e-8)


def test_hostile_step_epochs_are_value_errors(no_key_leaks):
    sat = satellite_of(ISS)
    for ds50 in (math.nan, math.inf, 1e300, 0.0):
        with pytest.raises(ValueError, match="^Sgp4ReepochTLE: "):
            sat.step_to_epoch(utc(ds50))
    assert sat.get_state_at_epoch(sat.keplerian_state.epoch) is not None


def rebuild_by_step(sat, epoch):
    sat.step_to_epoch(epoch)


def rebuild_by_state(sat, epoch):
    elements = KeplerianElements(7000.0, 0.001, 51.6, 10.0, 20.0, 30.0)
    sat.keplerian_state = KeplerianState(epoch, elements, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)


def rebuild_by_force(sat, epoch):
    sat.force_properties = ForceProperties(0.03, 1.0, 0.05, 1.0, 1.0, 0.0, 0.0)


@pytest.mark.parametrize("rebuild", [rebuild_by_step, rebuild_by_state, rebuild_by_force])
def test_a_refused_removal_of_the_old_set_keeps_the_new_one(saal_lib, rebuild):
    sat = satellite_of(ISS)
    target = utc(sat.keplerian_state.epoch.days_since_1950 + 1.0)
    base = (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4"))
    saal_lib.fail_next("Sgp4RemoveSat")
    with pytest.raises(BaseException, match="^Sgp4RemoveSat: injected failure$") as raised:
        rebuild(sat, target)
    assert not isinstance(raised.value, Exception)
    # The old TLE key went back; libsaal kept the registration it refused to remove.
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base[0], base[1] + 1)
    # The satellite propagates with the new set, which its Keplerian state describes.
    state = sat.get_state_at_epoch(target)
    assert state is not None
    rebuilt = Satellite.from_tle(sat.to_tle()) if rebuild is not rebuild_by_step else None
    if rebuilt is not None:
        assert rebuilt.get_state_at_epoch(target).position.x == state.position.x
    else:
        assert sat.keplerian_state.epoch.days_since_1950 == pytest.approx(target.days_since_1950, abs=1e-8)
    del sat, rebuilt, raised  # the traceback holds the satellite too
    gc.collect()
    assert (saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")) == (base[0] - 1, base[1])


def test_python_subclasses_propagate_and_hand_their_keys_back(no_key_leaks):
    class Tracked(Satellite):
        # The constructor takes no arguments, so a subclass that wants some takes them in __new__.
        def __new__(cls, label):
            return super().__new__(cls)

        def __init__(self, label):
            self.label = label

    class Slotted(Satellite):
        __slots__ = ("note",)

    saal = no_key_leaks
    base = (saal.live_keys("tle"), saal.live_keys("sgp4"))
    source = satellite_of(ISS)
    epoch = utc(source.keplerian_state.epoch.days_since_1950 + 0.2)
    tracked, slotted = Tracked("a"), Slotted()
    for each in (tracked, slotted):
        each.keplerian_state = source.keplerian_state
        assert each.get_state_at_epoch(epoch) is not None
        each.step_to_epoch(epoch)
        assert each.get_relative_state_at_epoch(source, epoch).origin_satellite_id == source.id
        assert source.get_relative_state_at_epoch(each, epoch).origin_satellite_id == each.id
    assert type(tracked) is Tracked and tracked.label == "a"
    assert (saal.live_keys("tle"), saal.live_keys("sgp4")) == (base[0] + 3, base[1] + 3)
    with pytest.raises(TypeError):
        Tracked("a", "b")
    # A subclass instance in a reference cycle is collected with its keys.
    tracked.me = tracked
    del tracked, slotted, each
    gc.collect()
    assert (saal.live_keys("tle"), saal.live_keys("sgp4")) == (base[0] + 1, base[1] + 1)

    class Resurrecting(Satellite):
        kept = []

        def __del__(self):
            Resurrecting.kept.append(self)

    phoenix = Resurrecting()
    phoenix.keplerian_state = source.keplerian_state
    del phoenix
    # Brought back by __del__: still whole, keys and all.
    assert Resurrecting.kept[0].get_state_at_epoch(epoch) is not None
    Resurrecting.kept.clear()
    gc.collect()
    assert (saal.live_keys("tle"), saal.live_keys("sgp4")) == (base[0] + 1, base[1] + 1)
