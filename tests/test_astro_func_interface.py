"""The astro_func_interface module: libsaal's coordinate functions on raw numbers, checked against
astropy (WGS-72 geodesy, FK5 precession), ERFA's GMST-1982, finite differences of the geometry itself,
and the frame conversions of CartesianState."""
import ctypes
import math
import sys
import warnings

import erfa
import numpy as np
import pytest
from astropy import units as u
from astropy.coordinates import FK5, EarthLocation, SkyCoord
from astropy.time import Time

import vorantis._vorantis as root
from vorantis._vorantis.elements import CartesianState, CartesianVector
from vorantis._vorantis.enums import ReferenceFrame, TimeSystem
from vorantis._vorantis.exceptions import SAALError
from vorantis._vorantis.time import Epoch

afi = root.astro_func_interface  # its sys.modules key lies below saal, the module hangs from the root

EARTH_RATE = 7.292115146706979e-5  # rad/s, WGS-72

FUNCTIONS = ["teme_to_topo", "ra_dec_to_az_el_time", "ra_dec_to_az_el", "theta_teme_to_lla", "time_teme_to_lla",
             "mean_motion_to_sma", "topo_date_to_equinox", "topo_equinox_to_date", "get_jpl_sun_and_moon_position"]
CONSTANTS = [("XA_TOPO_RA", 0), ("XA_TOPO_DEC", 1), ("XA_TOPO_AZ", 2), ("XA_TOPO_EL", 3), ("XA_TOPO_RANGE", 4),
             ("XA_TOPO_RADOT", 5), ("XA_TOPO_DECDOT", 6), ("XA_TOPO_AZDOT", 7), ("XA_TOPO_ELDOT", 8),
             ("XA_TOPO_RANGEDOT", 9), ("XA_TOPO_SIZE", 10), ("YROFEQNX_2000", 2), ("YROFEQNX_CURR", 1)]


@pytest.fixture(scope="module")
def utc_to_ut1(saal_lib):
    """libsaal's own UT1, so the references use the same instant whatever time constants are loaded."""
    function = saal_lib.lib.UTCToUT1
    function.restype, function.argtypes = ctypes.c_double, [ctypes.c_double]
    return function


def gmst(utc_to_ut1, ds50):
    return erfa.gmst82(2433281.5, utc_to_ut1(ds50))


def rotate_z(angle, r):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]])


def test_module_lists_nine_functions_then_thirteen_constants():
    assert afi is sys.modules["vorantis._vorantis.saal.astro_func_interface"] is root.astro_func_interface
    assert afi.__name__ == "astro_func_interface"
    assert afi.__all__ == FUNCTIONS + [name for name, _ in CONSTANTS]
    for name, value in CONSTANTS:
        assert type(getattr(afi, name)) is int and getattr(afi, name) == value
    assert afi.teme_to_topo.__module__ == "astro_func_interface"
    assert afi.teme_to_topo.__text_signature__ == "(theta, lat, sen_pos, sat_pos, sat_vel)"
    assert root.set_jpl_ephemeris_file_path.__text_signature__ == "(jpl_path)"
    assert "set_jpl_ephemeris_file_path" in root.__all__


# A sensor on the rotating Earth and satellites in several directions from it.
SENSOR_LAT = 35.0
SENSOR_LST = 1.2  # local sidereal angle, rad
SENSOR = np.array([5200.0 * math.cos(1.2), 5200.0 * math.sin(1.2), 3640.0])
SATELLITES = [((3000.0, 5500.0, 5000.0), (-5.5, 1.0, 4.0)), ((-2000.0, 8000.0, 1000.0), (-6.0, -1.5, 3.0)),
              ((6000.0, 2000.0, -3000.0), (1.0, 6.0, 4.5)), ((2000.0, 7000.0, 9000.0), (0.5, -3.0, 2.0))]


def topocentric_reference(lst, lat, sen, sat, vel):
    """RA, Dec, Az, El, range from first principles (east-north-up axes of the geodetic vertical)."""
    rho = np.asarray(sat) - sen
    lat = math.radians(lat)
    east = np.array([-math.sin(lst), math.cos(lst), 0.0])
    north = np.array([-math.sin(lat) * math.cos(lst), -math.sin(lat) * math.sin(lst), math.cos(lat)])
    up = np.array([math.cos(lat) * math.cos(lst), math.cos(lat) * math.sin(lst), math.sin(lat)])
    e, n, z = rho @ east, rho @ north, rho @ up
    return np.array([math.degrees(math.atan2(rho[1], rho[0])) % 360.0,
                     math.degrees(math.atan2(rho[2], math.hypot(rho[0], rho[1]))),
                     math.degrees(math.atan2(e, n)) % 360.0, math.degrees(math.atan2(z, math.hypot(e, n))),
                     np.linalg.norm(rho)])


@pytest.mark.parametrize("sat, vel", SATELLITES)
def test_topocentric_components_and_their_rates(sat, vel):
    topo = afi.teme_to_topo(SENSOR_LST, SENSOR_LAT, list(SENSOR), sat, vel)
    assert isinstance(topo, list) and len(topo) == afi.XA_TOPO_SIZE
    expected = topocentric_reference(SENSOR_LST, SENSOR_LAT, SENSOR, sat, vel)
    np.testing.assert_allclose(topo[:5], expected, rtol=1e-13, atol=1e-11)
    # Rates by central differences of the same geometry: the satellite moving straight on, the sensor
    # and its local axes turning with the Earth. RA/Dec rates are inertial, Az/El rates are seen from
    # the turning sensor, so the differences check both conventions at once.
    h = 0.05
    def at(t):
        return topocentric_reference(SENSOR_LST + EARTH_RATE * t, SENSOR_LAT, rotate_z(-EARTH_RATE * t, SENSOR),
                                     np.asarray(sat) + t * np.asarray(vel), vel)
    difference = at(h) - at(-h)
    difference[[0, 2]] = (difference[[0, 2]] + 180.0) % 360.0 - 180.0
    rates = difference / (2 * h)
    got = [topo[afi.XA_TOPO_RADOT], topo[afi.XA_TOPO_DECDOT], topo[afi.XA_TOPO_AZDOT], topo[afi.XA_TOPO_ELDOT],
           topo[afi.XA_TOPO_RANGEDOT]]
    np.testing.assert_allclose(got, rates, rtol=1e-6, atol=1e-9)


def test_theta_is_taken_as_the_local_sidereal_angle_and_ra_dec_to_az_el_agrees(utc_to_ut1):
    theta, longitude = 0.7, 40.0
    for sat, vel in SATELLITES:
        topo = afi.teme_to_topo(theta + math.radians(longitude), SENSOR_LAT, list(SENSOR), sat, vel)
        az_el = afi.ra_dec_to_az_el(theta, SENSOR_LAT, longitude, topo[afi.XA_TOPO_RA], topo[afi.XA_TOPO_DEC])
        assert isinstance(az_el, list)
        assert az_el == pytest.approx([topo[afi.XA_TOPO_AZ], topo[afi.XA_TOPO_EL]], abs=1e-9)
    for ds50 in (3653.0, 18263.5, 27033.5, 36000.25):
        assert afi.ra_dec_to_az_el_time(ds50, -20.0, 150.0, 100.0, 30.0) == pytest.approx(
            afi.ra_dec_to_az_el(gmst(utc_to_ut1, ds50), -20.0, 150.0, 100.0, 30.0), abs=1e-9)


POSITIONS = [(6378.135, 0.0, 0.0), (-4000.0, 3000.0, -4500.0), (1000.0, -2000.0, 6300.0), (42164.0, 10.0, 5.0),
             (0.0, 0.0, 6356.75), (3000.0, 3000.0, -100.0)]


def test_geodetic_position_matches_astropy_on_the_wgs72_ellipsoid(utc_to_ut1):
    for theta in (0.0, 1.0, 4.5):
        for r in POSITIONS:
            lat, lon, height = afi.theta_teme_to_lla(theta, r)
            location = EarthLocation.from_geocentric(*rotate_z(theta, r), unit=u.km)
            expected = location.to_geodetic("WGS72")
            assert lat == pytest.approx(expected.lat.to_value(u.deg), abs=1e-9)
            assert height == pytest.approx(expected.height.to_value(u.km), abs=1e-9)
            if abs(lat) < 90.0:
                assert (lon - expected.lon.to_value(u.deg) + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-9)
                assert -180.0 < lon <= 180.0
    for ds50 in (5000.5, 27033.5):
        for r in POSITIONS:
            assert afi.time_teme_to_lla(ds50, r) == pytest.approx(
                afi.theta_teme_to_lla(gmst(utc_to_ut1, ds50), r), abs=1e-12)


@pytest.mark.parametrize("position", [(-7000.0, -0.0, 10.0), (-7000.0, 0.0, 10.0), (-7000.0, -1e-300, 0.0)])
def test_longitude_on_the_antimeridian_is_plus_180(position):
    assert afi.theta_teme_to_lla(0.0, position)[1] == 180.0


def test_mean_motion_to_semi_major_axis_follows_keplers_third_law():
    assert afi.mean_motion_to_sma(15.5) == pytest.approx(6794.8651, abs=1e-4)
    for n in (0.5, 1.00273790935, 2.0, 14.2, 16.5):
        radians_per_second = n * 2 * math.pi / 86400.0
        assert afi.mean_motion_to_sma(n) == pytest.approx((398600.8 / radians_per_second ** 2) ** (1 / 3), rel=1e-14)
    assert math.isnan(afi.mean_motion_to_sma(-1.0))


def unit(ra, dec):
    ra, dec = math.radians(ra), math.radians(dec)
    return (math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec))


def ra_dec(v):
    return math.degrees(math.atan2(v.y, v.x)) % 360.0, math.degrees(math.atan2(v.z, math.hypot(v.x, v.y)))


DIRECTIONS = [(10.0, 20.0), (200.0, -60.0), (300.0, 85.0), (0.0, 0.0), (359.99, -89.0)]


@pytest.mark.parametrize("ds50", [3700.0, 18263.5, 27033.5, 36000.0])
def test_equinox_rotations(ds50):
    epoch = Epoch.from_days_since_1950(ds50, TimeSystem.UTC)
    years_from_2000 = abs(ds50 - 18263.5) / 365.25
    for ra, dec in DIRECTIONS:
        j2000 = afi.topo_date_to_equinox(afi.YROFEQNX_2000, ds50, ra, dec)
        assert isinstance(j2000, tuple)
        # The J2000 code is the frame conversion of the direction.
        state = CartesianState(epoch, CartesianVector(*unit(ra, dec)), CartesianVector(0.0, 0.0, 0.0),
                               ReferenceFrame.TEME).to_frame(ReferenceFrame.J2000)
        expected = ra_dec(state.position)
        assert (j2000[0] - expected[0] + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-9)
        assert j2000[1] == pytest.approx(expected[1], abs=1e-9)
        # The equinox-of-date code is J2000 precessed to the date; astropy's FK5 precesses with the
        # corrected (IAU-2006) rate, 0.003" a year apart from IAU-1976.
        mean_of_date = afi.topo_date_to_equinox(afi.YROFEQNX_CURR, ds50, ra, dec)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            equinox = Time(2433281.5, ds50, format="jd", scale="tt")
            precessed = SkyCoord(j2000[0] * u.deg, j2000[1] * u.deg, frame=FK5(equinox="J2000")).transform_to(
                FK5(equinox=equinox))
            separation = precessed.separation(
                SkyCoord(mean_of_date[0] * u.deg, mean_of_date[1] * u.deg, frame=FK5(equinox=equinox))).arcsec
        assert separation < 0.001 + 0.004 * years_from_2000
        for code, rotated in ((afi.YROFEQNX_2000, j2000), (afi.YROFEQNX_CURR, mean_of_date)):
            back = afi.topo_equinox_to_date(code, ds50, *rotated)
            assert isinstance(back, tuple)
            assert (back[0] - ra + 180.0) % 360.0 - 180.0 == pytest.approx(0.0, abs=1e-9)
            assert back[1] == pytest.approx(dec, abs=1e-9)


def test_an_unknown_equinox_code_is_an_error_not_a_zero_direction():
    for function in (afi.topo_date_to_equinox, afi.topo_equinox_to_date):
        with pytest.raises(SAALError, match="unknown equinox code 3"):
            function(3, 27033.5, 10.0, 20.0)


def test_argument_conversion_errors():
    sat, vel = SATELLITES[0]
    with pytest.raises(ValueError, match=r"^expected a sequence of length 3 \(got 2\)$"):
        afi.teme_to_topo(0.0, 0.0, [1.0, 2.0], sat, vel)
    with pytest.raises(TypeError, match="^argument 'sat_vel': "):
        afi.teme_to_topo(0.0, 0.0, list(SENSOR), sat, 5.0)
    with pytest.raises(TypeError, match="^argument 'theta': "):
        afi.theta_teme_to_lla("0", sat)
    with pytest.raises(TypeError, match="^argument 'teme_pos': "):
        afi.time_teme_to_lla(1.0, [1.0, "2", 3.0])
    with pytest.raises(TypeError, match="^argument 'yr_of_equinox': "):
        afi.topo_date_to_equinox(2.0, 27033.5, 10.0, 20.0)
    with pytest.raises(OverflowError):
        afi.topo_date_to_equinox(2 ** 40, 27033.5, 10.0, 20.0)
    assert afi.ra_dec_to_az_el(theta=0.5, lat=10.0, long=20.0, ra=30.0, dec=40.0) == \
        afi.ra_dec_to_az_el(0.5, 10.0, 20.0, 30.0, 40.0)
