"""Sites, sensors and the Earth's constants: the site state against astropy, the way back from a state
to a site, topocentric elements in TEME and J2000, and every refused input."""
import math

import pytest

from vorantis._vorantis.bodies import Earth, Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, CartesianState, CartesianVector, TopocentricElements
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.exceptions import SAALError
from vorantis._vorantis.time import Epoch

from conftest import is_internal_abort, trimmed_sample_sets, utc

JD_OF_DS50_ZERO = 2433281.5
SITES = [(78.23, 15.39, 0.5), (-77.85, 166.67, 0.2), (-0.22, -78.51, 2.85), (45.0, 180.0, -0.1)]
ISS = trimmed_sample_sets()[0]
ISS_EPOCH = 25880.20589127  # the set's own epoch, 2020-10-27


@pytest.mark.parametrize("latitude, longitude, altitude", SITES)
def test_site_state_matches_astropy(latitude, longitude, altitude):
    import astropy.units as u
    from astropy.coordinates import TEME, EarthLocation
    from astropy.time import Time

    site = Observatory(latitude, longitude, altitude)
    location = EarthLocation.from_geodetic(longitude * u.deg, latitude * u.deg, altitude * u.km, ellipsoid="WGS72")
    for day in (18263.5, 25880.2, 27033.5, 27500.9):
        state = site.get_state_at_epoch(utc(day))
        t = Time(day + JD_OF_DS50_ZERO, format="jd", scale="utc")
        t.delta_ut1_utc = 0.0  # no time-constants file: UT1 = UTC
        # astropy adds polar motion, which vorantis leaves out: under 0.5 arcsecond, 15 m on the ground.
        teme = location.get_itrs(obstime=t).transform_to(TEME(obstime=t)).cartesian.xyz.to(u.km).value
        p = state.position
        assert math.dist((p.x, p.y, p.z), teme) < 0.05
        assert state.get_frame() == ReferenceFrame.TEME
        v = state.velocity
        assert (v.x, v.y, v.z) == (0.0, 0.0, 0.0)  # the site's own rotation is left out on purpose


@pytest.mark.parametrize("system", [TimeSystem.UTC, TimeSystem.TAI, TimeSystem.TT])
@pytest.mark.parametrize("latitude, longitude, altitude", SITES)
def test_a_site_comes_back_from_its_own_state(latitude, longitude, altitude, system):
    site = Observatory(latitude, longitude, altitude)
    epoch = Epoch.from_days_since_1950(27033.5, system)
    state = site.get_state_at_epoch(epoch)
    for frame in (ReferenceFrame.TEME, ReferenceFrame.EFG, ReferenceFrame.J2000):
        back = Observatory.from_cartesian_state(state.to_frame(frame))
        assert back.latitude == pytest.approx(latitude, abs=1e-9), frame
        assert (back.longitude - longitude + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-9), frame
        assert back.altitude == pytest.approx(altitude, abs=1e-9), frame
        assert back.id != site.id and len(back.id) == 36
        assert back.name is None and back.sensors == []


def test_from_cartesian_state_ignores_the_velocity():
    epoch = utc(27033.5)
    a = CartesianState(epoch, CartesianVector(7000.0, 100.0, 50.0), CartesianVector(0, 0, 0), ReferenceFrame.TEME)
    b = CartesianState(epoch, CartesianVector(7000.0, 100.0, 50.0), CartesianVector(1, 7, 2), ReferenceFrame.TEME)
    sa, sb = Observatory.from_cartesian_state(a), Observatory.from_cartesian_state(b)
    assert (sa.latitude, sa.longitude, sa.altitude) == (sb.latitude, sb.longitude, sb.altitude)
    assert sa.altitude == pytest.approx(7000.3 - 6378.135, abs=1.0)


def test_j2000_angles_match_skyfield_and_are_the_teme_angles_rotated(no_key_leaks):
    from skyfield.api import EarthSatellite, load
    from skyfield.toposlib import Geoid

    ts = load.timescale(delta_t=69.184)  # UT1 = UTC for 2017-2026, as without a time-constants file
    lat, lon, alt = SITES[2]
    site = Observatory(lat, lon, alt)
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    seen_from = EarthSatellite(ISS[1], ISS[2], ISS[0], ts) - Geoid("WGS72", 6378135.0, 298.26).latlon(
        lat, lon, elevation_m=alt * 1000.0)
    for hours in (0.0, 3.3, 7.9, 15.2, 23.5):
        epoch = utc(ISS_EPOCH + hours / 24.0)
        j2000 = site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.J2000)
        teme = site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.TEME)
        # skyfield's ICRS axes lie 0.02 arcsecond from J2000's.
        ra, dec, distance = seen_from.at(ts.tt_jd(epoch.days_since_1950 + JD_OF_DS50_ZERO + 69.184 / 86400.0)).radec()
        ref = TopocentricElements(ra._degrees, dec.degrees).observed_direction
        assert math.degrees(j2000.observed_direction.angle(ref)) < 0.005
        assert j2000.range == pytest.approx(distance.km, abs=0.01)
        # Back to the equinox of date: the TEME angles; the rates and range are not rotated.
        back = TopocentricElements.from_j2000(epoch, j2000.right_ascension, j2000.declination)
        assert math.degrees(back.observed_direction.angle(teme.observed_direction)) < 1e-8
        for field in ("range", "range_rate", "right_ascension_rate", "declination_rate"):
            assert getattr(j2000, field) == getattr(teme, field), field


@pytest.mark.parametrize("frame, name", [(ReferenceFrame.EFG, "EFG"), (ReferenceFrame.ECR, "ECR")])
def test_topocentric_elements_in_other_frames_are_refused(no_key_leaks, frame, name):
    site = Observatory(*SITES[0])
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    with pytest.raises(ValueError, match=f"^Topocentric elements are given in the TEME or J2000 frame, not {name}$"):
        site.get_topocentric_to_satellite(utc(ISS_EPOCH), iss, frame)
    # Refused before anything is looked up: a satellite without a state is not the error here.
    with pytest.raises(ValueError):
        site.get_topocentric_to_satellite(utc(ISS_EPOCH), Satellite(), frame)


@pytest.mark.parametrize("make_satellite, day, iso", [
    (Satellite, 27033.5, "2024-01-05T12:00:00.000"),
    (lambda: Satellite.from_tle(TLE.from_lines(*ISS)), ISS_EPOCH + 15000.0, "2061-12-03T04:56:29.006"),
    # A count the calendar cannot show is named as it is, not as 0000-00-00T00:00:00.000.
    (lambda: Satellite.from_tle(TLE.from_lines(*ISS)), math.nan, "day count nan"),
    (Satellite, -math.inf, "day count -inf"),
])
def test_a_satellite_without_a_state_is_a_saal_error_naming_the_epoch(no_key_leaks, make_satellite, day, iso):
    site = Observatory(*SITES[0])
    with pytest.raises(SAALError, match=f"^Satellite state not available at epoch {iso}$"):
        site.get_topocentric_to_satellite(Epoch.from_days_since_1950(day, TimeSystem.TAI), make_satellite(),
                                          ReferenceFrame.TEME)


def test_sensor_defaults_and_noises():
    sensor = Sensor(0.5)
    assert len(sensor.id) == 36 and sensor.id[14] == "4" and sensor.id != Sensor(0.5).id
    assert sensor.name is None and sensor.angular_noise == 0.5
    for field in ("range_noise", "range_rate_noise", "angular_rate_noise"):
        assert getattr(sensor, field) is None
        setattr(sensor, field, 2.0)
        assert getattr(sensor, field) == 2.0
        with pytest.raises(TypeError, match=f"^argument '{field}': "):
            setattr(sensor, field, None)  # a noise once set cannot be cleared
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(sensor, field)
        assert getattr(sensor, field) == 2.0
    for field in ("id", "name", "angular_noise"):
        with pytest.raises(AttributeError):
            setattr(sensor, field, getattr(sensor, field))


BAD_NOISES = [0.0, -0.0, -1.0, float("nan"), float("inf"), -float("inf")]


@pytest.mark.parametrize("noise", BAD_NOISES, ids=repr)
def test_a_noise_must_be_finite_and_positive(noise):
    with pytest.raises(ValueError, match="^angular_noise must be a finite number greater than 0, not "):
        Sensor(noise)
    sensor = Sensor(1.0)
    sensor.range_noise = 3.0
    for field in ("range_noise", "range_rate_noise", "angular_rate_noise"):
        with pytest.raises(ValueError, match=f"^{field} must be a finite number greater than 0, not "):
            setattr(sensor, field, noise)
    assert (sensor.range_noise, sensor.range_rate_noise) == (3.0, None)


def test_observatory_fields_and_sensor_copies():
    site = Observatory(10.0, 20.0, 0.1)
    assert (site.latitude, site.longitude, site.altitude) == (10.0, 20.0, 0.1)
    assert site.sensors == [] and site.name is None and len(site.id) == 36
    first, second = Sensor(0.1), Sensor(0.2)
    site.add_sensor(first)
    site.add_sensor(second)
    first.range_noise = 9.0
    listed = site.sensors
    assert [s.id for s in listed] == [first.id, second.id]
    assert listed[0].range_noise is None  # the site holds a copy
    listed[1].range_noise = 4.0
    listed.append(Sensor(0.3))
    assert len(site.sensors) == 2 and site.sensors[1].range_noise is None

    site.name = "Svalbard"
    assert site.name == "Svalbard"
    site.name = None
    assert site.name is None
    site.id = "ksat"
    site.latitude, site.longitude, site.altitude = 78.2, 15.4, 0.5
    assert (site.id, site.latitude, site.longitude, site.altitude) == ("ksat", 78.2, 15.4, 0.5)
    with pytest.raises(AttributeError):
        site.sensors = []


@pytest.mark.parametrize("field, value, name", [
    ("id", 5, "site_id"), ("name", 5, "name"), ("latitude", "x", "latitude"), ("longitude", None, "longitude"),
    ("altitude", "x", "altitude"),
])
def test_observatory_setters_refuse_wrong_types_and_deletion(field, value, name):
    site = Observatory(1.0, 2.0, 3.0)
    before = getattr(site, field)
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        setattr(site, field, value)
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        delattr(site, field)
    assert getattr(site, field) == before


@pytest.mark.parametrize("call, name", [
    (lambda: Observatory("a", 1.0, 2.0), "latitude"),
    (lambda: Observatory(1.0, 2.0, None), "altitude"),
    (lambda: Sensor("a"), "angular_noise"),
    (lambda: Observatory(1.0, 2.0, 3.0).add_sensor(Observatory(1.0, 2.0, 3.0)), "sensor"),
    (lambda: Observatory(1.0, 2.0, 3.0).get_state_at_epoch(27000.0), "epoch"),
    (lambda: Observatory(1.0, 2.0, 3.0).get_topocentric_to_satellite(27000.0, Satellite(), ReferenceFrame.TEME),
     "epoch"),
    (lambda: Observatory(1.0, 2.0, 3.0).get_topocentric_to_satellite(utc(1.0), None, ReferenceFrame.TEME), "sat"),
    (lambda: Observatory(1.0, 2.0, 3.0).get_topocentric_to_satellite(utc(1.0), Satellite(), 0), "reference_frame"),
    (lambda: Observatory.from_cartesian_state(CartesianVector(1, 2, 3)), "state"),
])
def test_wrong_argument_types_name_the_argument(no_key_leaks, call, name):
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        call()


# (latitude, longitude, altitude, refused coordinate, its text): a site off the Earth's coordinates
# would reach an access report as NaN and end there in an internal abort.
BAD_COORDINATES = [
    (math.nan, 0.0, 0.0, "latitude", r"latitude must be a finite number in \[-90, 90\], not nan"),
    (90.5, 0.0, 0.0, "latitude", r"latitude must be a finite number in \[-90, 90\], not 90.5"),
    (-91.0, 0.0, 0.0, "latitude", r"latitude must be a finite number in \[-90, 90\], not -91"),
    (0.0, math.inf, 0.0, "longitude", r"longitude must be a finite number, not inf"),
    (0.0, -math.nan, 0.0, "longitude", r"longitude must be a finite number, not -?nan"),
    (0.0, 0.0, -math.inf, "altitude", r"altitude must be a finite number, not -inf"),
]


@pytest.mark.parametrize("latitude, longitude, altitude, name, text", BAD_COORDINATES)
def test_coordinates_off_the_earth_are_value_errors(latitude, longitude, altitude, name, text):
    with pytest.raises(ValueError, match=f"^{text}$"):
        Observatory(latitude, longitude, altitude)
    site = Observatory(10.0, 20.0, 0.5)
    with pytest.raises(ValueError, match=f"^{text}$"):
        setattr(site, name, {"latitude": latitude, "longitude": longitude, "altitude": altitude}[name])
    assert (site.latitude, site.longitude, site.altitude) == (10.0, 20.0, 0.5)


def test_the_poles_and_any_longitude_are_sites():
    assert Observatory(90.0, 540.0, -0.4).latitude == 90.0
    assert Observatory(-90.0, -720.0, 0.0).longitude == -720.0


@pytest.mark.parametrize("epoch, x", [(math.nan, 7000.0), (27000.0, math.inf)])
def test_a_state_with_no_site_under_it_is_a_value_error(epoch, x):
    with pytest.raises(ValueError, match=r"must be a finite number"):
        Observatory.from_cartesian_state(CartesianState(utc(epoch), CartesianVector(x, 0, 0), CartesianVector(0, 0, 0),
                                                        ReferenceFrame.TEME))


def test_earth_constants_are_sgp4s_wgs72():
    from sgp4.earth_gravity import wgs72
    assert Earth.get_equatorial_radius() == wgs72.radiusearthkm
    assert Earth.get_ke() == pytest.approx(wgs72.xke, rel=1e-15)
    derived = type("Derived", (Earth,), {})
    assert derived.get_ke() == Earth.get_ke()
    with pytest.raises(TypeError, match="^No constructor defined for Derived$"):
        derived()
