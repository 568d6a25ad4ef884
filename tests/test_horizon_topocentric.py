"""Horizon states and topocentric elements: the look from a site against skyfield, the rates against
central differences of the angles, and the records' own behaviour."""
import math
from pathlib import Path

import numpy as np
import pytest

from vorantis._vorantis.bodies import Observatory, Satellite
from vorantis._vorantis.elements import (TLE, CartesianState, CartesianVector, HorizonElements, HorizonState,
                                         TopocentricElements)
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.time import Epoch

from conftest import is_internal_abort, utc

JD_OF_DS50_ZERO = 2433281.5
SAMPLE_FILE = Path(__file__).resolve().parent.parent / "examples" / "data" / "sample_tles.txt"

# Near the edge of each polar cap and on the equator: (latitude, longitude, altitude km).
SITES = {
    "svalbard": (78.23, 15.39, 0.5),
    "mcmurdo": (-77.85, 166.67, 0.2),
    "quito": (-0.22, -78.51, 2.85),
}


def sample_sets():
    lines = [line.rstrip() for line in SAMPLE_FILE.read_text().splitlines() if line.strip()]
    return [tuple(lines[i:i + 3]) for i in range(0, len(lines) - 2, 3)]


def wrapped(degrees):
    return (np.asarray(degrees) + 180.0) % 360.0 - 180.0


@pytest.fixture(scope="module")
def satellites():
    return [(name, l1, l2, Satellite.from_tle(TLE.from_lines(name, l1, l2))) for name, l1, l2 in sample_sets()]


@pytest.mark.parametrize("site_name", SITES)
def test_look_angles_match_skyfield(site_name, satellites, no_key_leaks):
    from skyfield.api import EarthSatellite, load
    from skyfield.sgp4lib import TEME
    from skyfield.toposlib import Geoid

    # Why the bounds hold: both sides run the same SGP4 (WGS-72, improved mode); the site stands on
    # the WGS-72 ellipsoid on both sides; skyfield's built-in timescale applies no polar motion, and
    # a constant TT - UT1 of 69.184 s (37 leap seconds + 32.184 s, right for 2017-2026) makes its UT1
    # equal UTC, as vorantis has it without a time-constants file. What is left is rounding and
    # skyfield's own Greenwich angle, far below the bounds.
    ts = load.timescale(delta_t=69.184)
    lat, lon, alt = SITES[site_name]
    site = Observatory(lat, lon, alt)
    topos = Geoid("WGS72", 6378135.0, 298.26).latlon(lat, lon, elevation_m=alt * 1000.0)
    start = max(sat.keplerian_state.epoch.days_since_1950 for _, _, _, sat in satellites)
    days = start + np.linspace(0.0, 1.0, 17)
    t = ts.tt_jd(days + JD_OF_DS50_ZERO + 69.184 / 86400.0)
    compared = 0
    for name, l1, l2, sat in satellites:
        seen = (EarthSatellite(l1, l2, name, ts) - topos).at(t)
        ref_el, ref_az, ref_range = seen.altaz()
        x, y, z = seen.frame_xyz(TEME).km
        ref_ra = np.degrees(np.arctan2(y, x)) % 360.0
        ref_dec = np.degrees(np.arctan2(z, np.hypot(x, y)))
        for k, day in enumerate(days):
            epoch = utc(float(day))
            state = sat.get_state_at_epoch(epoch)
            assert state is not None, name
            look = HorizonState.from_teme_states(site.get_state_at_epoch(epoch), state)
            topo = site.get_topocentric_to_satellite(epoch, sat, ReferenceFrame.TEME)
            where = f"{name} at {epoch.to_iso()}"
            assert look.elevation == pytest.approx(ref_el.degrees[k], abs=0.005), where
            if abs(look.elevation) < 85.0:  # the azimuth of a point near the zenith is undefined
                assert wrapped(look.azimuth - ref_az.degrees[k]) == pytest.approx(0.0, abs=0.005), where
            assert look.range == pytest.approx(ref_range.km[k], abs=0.01), where
            assert topo.range == pytest.approx(ref_range.km[k], abs=0.01), where
            assert wrapped(topo.right_ascension - ref_ra[k]) == pytest.approx(0.0, abs=0.005), where
            assert topo.declination == pytest.approx(ref_dec[k], abs=0.005), where
            compared += 1
    assert compared == len(satellites) * len(days)


def central_difference(f, epoch, h_days=1.0 / 86400.0):
    before = f(Epoch.from_days_since_1950(epoch.days_since_1950 - h_days, epoch.time_system))
    after = f(Epoch.from_days_since_1950(epoch.days_since_1950 + h_days, epoch.time_system))
    return before, after


@pytest.mark.parametrize("site_name", SITES)
def test_rates_are_the_derivatives_of_the_angles_and_range(site_name, satellites, no_key_leaks):
    site = Observatory(*SITES[site_name])
    _, _, _, iss = satellites[0]
    start = iss.keplerian_state.epoch.days_since_1950

    def look(epoch):
        return HorizonState.from_teme_states(site.get_state_at_epoch(epoch), iss.get_state_at_epoch(epoch))

    def topo(epoch):
        return site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.TEME)

    checked = 0
    for minute in range(0, 1440, 7):
        epoch = utc(start + minute / 1440.0)
        here = look(epoch)
        if abs(here.elevation) > 60.0:  # the azimuth changes too fast near the zenith for h = 1 s
            continue
        a, b = central_difference(look, epoch)
        assert here.azimuth_rate == pytest.approx(wrapped(b.azimuth - a.azimuth) / 2.0, rel=1e-3, abs=1e-7)
        assert here.elevation_rate == pytest.approx((b.elevation - a.elevation) / 2.0, rel=1e-3, abs=1e-7)
        assert here.range_rate == pytest.approx((b.range - a.range) / 2.0, rel=1e-4, abs=1e-6)
        t0 = topo(epoch)
        ta, tb = central_difference(topo, epoch)
        if abs(t0.declination) < 60.0:
            assert t0.right_ascension_rate == pytest.approx(
                wrapped(tb.right_ascension - ta.right_ascension) / 2.0, rel=1e-3, abs=1e-7)
        assert t0.declination_rate == pytest.approx((tb.declination - ta.declination) / 2.0, rel=1e-3, abs=1e-7)
        assert t0.range_rate == pytest.approx(here.range_rate, rel=1e-12)
        checked += 1
    assert checked > 100


def test_from_teme_states_keeps_the_sensor_epoch_and_ignores_the_frame_labels(satellites, no_key_leaks):
    site = Observatory(*SITES["quito"])
    _, _, _, iss = satellites[0]
    day = iss.keplerian_state.epoch.days_since_1950 + 0.3
    sensor, target = site.get_state_at_epoch(utc(day)), iss.get_state_at_epoch(utc(day))
    reference = HorizonState.from_teme_states(sensor, target)
    assert None not in (reference.range, reference.range_rate, reference.azimuth_rate, reference.elevation_rate)

    tai = Epoch.from_days_since_1950(day, TimeSystem.TAI)
    relabelled = HorizonState.from_teme_states(
        CartesianState(tai, sensor.position, CartesianVector(1.0, 2.0, 3.0), ReferenceFrame.J2000),
        CartesianState(utc(day + 1.0), target.position, target.velocity, ReferenceFrame.EFG))
    assert relabelled.epoch.time_system == TimeSystem.TAI
    assert relabelled.epoch.days_since_1950 == day
    # Only the positions and the target's velocity count; labels, the target's epoch and the sensor's
    # velocity do not (the Greenwich angle moves the local axes and the site's longitude alike).
    for field in ("azimuth", "elevation", "range", "range_rate", "azimuth_rate", "elevation_rate"):
        assert getattr(relabelled, field) == pytest.approx(getattr(reference, field), rel=1e-9, abs=1e-11), field


def test_horizon_elements_and_state_hold_copies():
    elements = HorizonElements(10.0, 20.0)
    assert (elements.azimuth, elements.elevation) == (10.0, 20.0)
    for field in ("range", "range_rate", "azimuth_rate", "elevation_rate"):
        assert getattr(elements, field) is None
        setattr(elements, field, 5.0)
        assert getattr(elements, field) == 5.0
    elements.range = None
    assert elements.range is None

    state = HorizonState(utc(27000.0), elements)
    elements.azimuth = 99.0
    got = state.elements
    got.elevation = -1.0
    assert (state.azimuth, state.elevation, state.range, state.range_rate) == (10.0, 20.0, None, 5.0)

    state.elements = HorizonElements(1.0, 2.0)  # absent values replace present ones too
    assert (state.azimuth, state.elevation, state.range_rate, state.elevation_rate) == (1.0, 2.0, None, None)
    state.range = 7.5
    assert state.elements.range == 7.5
    state.epoch = Epoch.from_days_since_1950(27001.0, TimeSystem.TT)
    assert state.epoch.time_system == TimeSystem.TT and state.epoch.days_since_1950 == 27001.0


def test_topocentric_direction_follows_the_angles():
    assert TopocentricElements(0.0, 0.0).observed_direction.x == 1.0
    d = TopocentricElements(90.0, 0.0).observed_direction
    assert (d.x, d.y, d.z) == (6.123233995736766e-17, 1.0, 0.0)

    topo = TopocentricElements(30.0, -40.0)
    assert topo.range is None and topo.right_ascension_rate is None
    topo.declination = 90.0
    d = topo.observed_direction
    assert d.z == 1.0 and 0.0 < abs(d.x) < 1e-16 and 0.0 < abs(d.y) < 1e-16
    topo.right_ascension = 200.0
    topo.declination = 10.0
    d = topo.observed_direction
    a, b = math.radians(200.0), math.radians(10.0)
    assert (d.x, d.y, d.z) == pytest.approx((math.cos(b) * math.cos(a), math.cos(b) * math.sin(a), math.sin(b)),
                                            abs=1e-16)
    topo.range_rate = 3.0
    assert topo.observed_direction.x == d.x and topo.range_rate == 3.0
    with pytest.raises(AttributeError):
        topo.observed_direction = CartesianVector(1.0, 0.0, 0.0)


def test_from_j2000_rotates_to_the_equinox_of_date_against_skyfield():
    from skyfield.api import load
    from skyfield.positionlib import build_position

    ts = load.timescale(delta_t=69.184)
    day = 25855.75  # 2020-10-15 18:00 UTC
    t = ts.tt_jd(day + JD_OF_DS50_ZERO + 69.184 / 86400.0)
    # skyfield gives the true equator and equinox of date (IAU 2000A, frame bias included); TEME keeps
    # the true equator but counts right ascension from the mean equinox, GAST - GMST further east.
    # The 1976/1980 models and the frame bias part from IAU 2006/2000A by about 0.15 arcsecond in
    # 2020; the bound on the separation is 0.25 arcsecond, against 17 arcseconds of nutation and a
    # quarter of a degree of precession that a wrong rotation would leave.
    equation_of_equinoxes = (t.gast - t.gmst) * 15.0
    for ra, dec in ((0.0, 0.0), (123.4, 56.7), (300.0, -80.0)):
        of_date = TopocentricElements.from_j2000(utc(day), ra, dec)
        assert of_date.range is None and of_date.declination_rate is None
        a, d = math.radians(ra), math.radians(dec)
        direction = np.array([math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d)])
        ref_ra, ref_dec, _ = build_position(direction * 1e6, t=t).radec(epoch=t)
        got = TopocentricElements(ref_ra._degrees - equation_of_equinoxes, ref_dec.degrees).observed_direction
        assert math.degrees(of_date.observed_direction.angle(got)) * 3600.0 == pytest.approx(0.0, abs=0.25)
        # The date is the epoch's instant, whatever its label.
        same = TopocentricElements.from_j2000(utc(day).to_system(TimeSystem.TAI), ra, dec)
        assert same.right_ascension == pytest.approx(of_date.right_ascension, abs=1e-12)
        assert same.declination == pytest.approx(of_date.declination, abs=1e-12)


def test_a_day_count_the_rotation_cannot_take_gives_nan_not_zero():
    topo = TopocentricElements.from_j2000(utc(float("nan")), 10.0, 20.0)
    assert math.isnan(topo.right_ascension) and math.isnan(topo.declination)


@pytest.mark.parametrize("call, name", [
    (lambda: HorizonElements("a", 1.0), "azimuth"),
    (lambda: HorizonState(1.0, HorizonElements(1.0, 2.0)), "epoch"),
    (lambda: HorizonState(utc(1.0), TopocentricElements(1.0, 2.0)), "elements"),
    (lambda: HorizonState.from_teme_states(None, None), "sensor_teme"),
    (lambda: HorizonState.from_teme_states(
        CartesianState(utc(1.0), CartesianVector(7000, 0, 0), CartesianVector(0, 0, 0), ReferenceFrame.TEME), 3),
        "target_teme"),
    (lambda: TopocentricElements.from_j2000(27000.0, 1.0, 2.0), "epoch"),
    (lambda: TopocentricElements.from_j2000(utc(1.0), "x", 2.0), "right_ascension"),
    (lambda: TopocentricElements.from_j2000(utc(1.0), 1.0, None), "declination"),
])
def test_wrong_argument_types_name_the_argument(call, name):
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        call()


@pytest.mark.parametrize("make, field", [
    (lambda: HorizonElements(1.0, 2.0), "azimuth"),
    (lambda: HorizonElements(1.0, 2.0), "range"),
    (lambda: HorizonState(utc(1.0), HorizonElements(1.0, 2.0)), "elements"),
    (lambda: HorizonState(utc(1.0), HorizonElements(1.0, 2.0)), "epoch"),
    (lambda: TopocentricElements(1.0, 2.0), "declination"),
    (lambda: TopocentricElements(1.0, 2.0), "range_rate"),
])
def test_properties_cannot_be_deleted_or_given_the_wrong_type(make, field):
    record = make()
    before = getattr(record, field)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(record, field)
    with pytest.raises(TypeError, match=f"^argument '{field}': "):
        setattr(record, field, "text")
    after = getattr(record, field)
    assert type(after) is type(before)
    if isinstance(before, float):
        assert after == before


def test_nan_and_infinite_positions_do_not_abort():
    epoch = utc(27000.0)
    bad = CartesianState(epoch, CartesianVector(float("inf"), 0, 0), CartesianVector(0, 0, 0), ReferenceFrame.TEME)
    good = CartesianState(epoch, CartesianVector(7000, 0, 0), CartesianVector(0, 7, 0), ReferenceFrame.TEME)
    try:
        look = HorizonState.from_teme_states(bad, good)
    except BaseException as error:  # noqa: B036 - an internal abort would be a fault here
        assert not is_internal_abort(error)
        raise
    assert math.isnan(look.elevation)
