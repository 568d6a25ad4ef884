"""Observations and their residuals: the record and its setters, the residual of a perfect
observation made with skyfield, the chord that an angular offset opens, and what the residual
ignores (range, the epoch's label)."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, CartesianVector, KeplerianState, TopocentricElements
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.estimation import Observation, ObservationResidual
from vorantis._vorantis.time import Epoch

from conftest import trimmed_sample_sets, utc, vectors

JD_OF_DS50_ZERO = 2433281.5
ISS = trimmed_sample_sets()[0]
ISS_EPOCH = 25880.20589127
SITES = [(28.5, -80.6, 0.0), (-0.22, -78.51, 2.85), (78.23, 15.39, 0.5)]
RESIDUAL_FIELDS = ["range", "time", "radial", "in_track", "cross_track", "velocity", "radial_velocity",
                   "in_track_velocity", "cross_track_velocity", "beta", "height", "angular_momentum"]


def observation_of(satellite, site, epoch, sensor=None):
    """An observation holding vorantis's own view of the satellite from the site."""
    seen = site.get_topocentric_to_satellite(epoch, satellite, ReferenceFrame.TEME)
    return Observation(sensor or Sensor(0.01), epoch, seen, site.get_state_at_epoch(epoch).position)


def residual_values(residual):
    return [getattr(residual, field) for field in RESIDUAL_FIELDS]


def make_iss():
    return Satellite.from_tle(TLE.from_lines(*ISS))


def test_a_new_observation_holds_copies_and_a_fresh_id():
    sensor = Sensor(0.02)
    seen = TopocentricElements(12.5, -30.25)
    seen.range, seen.right_ascension_rate = 1500.0, 0.01
    epoch = Epoch.from_days_since_1950(27033.5, TimeSystem.TAI)
    first = Observation(sensor, epoch, seen, CartesianVector(6000.0, 100.0, 200.0))
    second = Observation(sensor, epoch, seen, CartesianVector(6000.0, 100.0, 200.0))
    assert len(first.id) == 36 and first.id[14] == "4" and first.id != second.id
    assert first.observed_satellite_id is None
    assert (first.right_ascension, first.declination, first.range, first.range_rate) == (12.5, -30.25, 1500.0, None)
    assert (first.right_ascension_rate, first.declination_rate) == (0.01, None)
    assert (first.epoch.days_since_1950, first.epoch.time_system) == (27033.5, TimeSystem.TAI)
    assert first.sensor.id == sensor.id and first.sensor.angular_noise == 0.02
    # Copies both ways: neither the arguments nor a returned sensor reach into the observation.
    seen.range = 1.0
    first.sensor.range_noise = 5.0
    assert first.range == 1500.0 and first.sensor.range_noise is None
    assert Observation.__text_signature__ == "(sensor, epoch, observed_teme_topocentric, observer_teme_position)"
    assert Observation.get_residual.__text_signature__ == "($self, satellite)"


def test_setters_and_their_refusals():
    observation = Observation(Sensor(0.01), utc(27033.5), TopocentricElements(1.0, 2.0), CartesianVector(7000, 0, 0))
    observation.range, observation.range_rate = 900.0, -1.5
    assert (observation.range, observation.range_rate) == (900.0, -1.5)
    observation.range = None
    observation.id = "radar-17"
    observation.observed_satellite_id = 25544
    assert (observation.range, observation.id, observation.observed_satellite_id) == (None, "radar-17", 25544)
    with pytest.raises(TypeError, match="^argument 'observed_satellite_id': "):
        observation.observed_satellite_id = None
    with pytest.raises(OverflowError):
        observation.observed_satellite_id = 2 ** 31
    with pytest.raises(TypeError, match="^argument 'right_ascension': "):
        observation.right_ascension = None
    for field in ("range", "id", "right_ascension", "observed_satellite_id"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(observation, field)
    for field in ("sensor", "epoch", "right_ascension_rate", "declination_rate"):
        with pytest.raises(AttributeError):
            setattr(observation, field, getattr(observation, field))
    assert observation.observed_satellite_id == 25544


def test_the_angle_setters_turn_the_observed_direction(no_key_leaks):
    iss = make_iss()
    site = Observatory(*SITES[0])
    epoch = utc(ISS_EPOCH + 0.1)
    truth = observation_of(iss, site, epoch)
    observation = observation_of(iss, site, epoch)
    observation.right_ascension, observation.declination = 0.0, 0.0
    assert observation.get_residual(iss).range > 100.0
    # Only a direction that follows the angles brings the pseudo-state back onto the satellite.
    observation.right_ascension = truth.right_ascension
    observation.declination = truth.declination
    assert observation.get_residual(iss).range < 1e-6


def test_a_perfect_observation_from_skyfield_leaves_a_few_metres_at_most(no_key_leaks):
    iss = make_iss()
    from skyfield.api import EarthSatellite, load
    from skyfield.sgp4lib import TEME
    from skyfield.toposlib import Geoid

    # Why 2 m: skyfield propagates with the sgp4 package and vorantis with its own SGP4, which agree
    # to millimetres; skyfield's WGS-72 site (no polar motion, UT1 = UTC through delta_t 69.184 s)
    # lies within 2 cm of vorantis's; and skyfield reaches TEME through its ICRS axes, which turns the
    # line of sight by about 1e-6 degree - 0.2 m at the 10,000 km of the farthest samples.
    ts = load.timescale(delta_t=69.184)
    skyfield_iss = EarthSatellite(ISS[1], ISS[2], ISS[0], ts)
    for lat, lon, alt in SITES:
        site = Observatory(lat, lon, alt)
        ground = Geoid("WGS72", 6378135.0, 298.26).latlon(lat, lon, elevation_m=alt * 1000.0)
        for hours in (0.0, 3.3, 7.9, 15.2):
            ds50 = ISS_EPOCH + hours / 24.0
            t = ts.tt_jd(ds50 + JD_OF_DS50_ZERO + 69.184 / 86400.0)
            x, y, z = (skyfield_iss - ground).at(t).frame_xyz(TEME).km
            seen = TopocentricElements(math.degrees(math.atan2(y, x)) % 360.0,
                                       math.degrees(math.atan2(z, math.hypot(x, y))))
            observation = Observation(Sensor(0.01), utc(ds50), seen, site.get_state_at_epoch(utc(ds50)).position)
            residual = observation.get_residual(iss)
            assert residual.range < 0.002, (lat, hours)
            assert max(abs(residual.radial), abs(residual.in_track), abs(residual.cross_track)) < 0.002
            # The pseudo-state carries the predicted velocity: no velocity residual at all.
            assert (residual.velocity, residual.radial_velocity, residual.in_track_velocity) == (0.0, 0.0, 0.0)


@pytest.mark.parametrize("offset_degrees", [1e-4, 0.01, 0.5, 10.0, 90.0, 179.0])
def test_an_angular_offset_opens_the_chord_of_its_angle(no_key_leaks, offset_degrees):
    iss = make_iss()
    site = Observatory(*SITES[1])
    epoch = utc(ISS_EPOCH + 0.37)
    observation = observation_of(iss, site, epoch)
    # Along the declination circle the two directions are exactly `offset` apart.
    dec = observation.declination
    observation.declination = dec + offset_degrees if dec < 0 else dec - offset_degrees
    position, _ = vectors(iss.get_state_at_epoch(epoch))
    observer, _ = vectors(site.get_state_at_epoch(epoch))
    distance = np.linalg.norm(position - observer)
    chord = 2.0 * distance * math.sin(math.radians(offset_degrees) / 2.0)
    assert observation.get_residual(iss).range == pytest.approx(chord, rel=1e-9, abs=1e-9)


def test_the_residual_uses_neither_the_observed_range_nor_the_epoch_label_of_an_instant(no_key_leaks):
    iss = make_iss()
    site = Observatory(*SITES[2])
    observation = observation_of(iss, site, utc(ISS_EPOCH + 0.2))
    observation.declination += 0.05
    reference = residual_values(observation.get_residual(iss))
    assert reference[0] > 1.0
    observation.range = 1.0
    assert residual_values(observation.get_residual(iss)) == reference
    # The same instant under another label is the same residual: SGP4 is asked at its UTC count
    # (to the count's round trip through the label: an ulp of it is 2.4 mm along the track).
    seen = site.get_topocentric_to_satellite(observation.epoch, iss, ReferenceFrame.TEME)
    seen.declination = observation.declination
    position = site.get_state_at_epoch(observation.epoch).position
    for system in (TimeSystem.TAI, TimeSystem.TT, TimeSystem.UT1):
        labelled = Observation(Sensor(0.01), observation.epoch.to_system(system), seen, position)
        assert residual_values(labelled.get_residual(iss)) == pytest.approx(reference, abs=1e-5), system


def test_no_residual_without_a_state(no_key_leaks):
    site = Observatory(*SITES[0])
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    observation = observation_of(iss, site, utc(ISS_EPOCH))
    assert observation.get_residual(Satellite()) is None
    # SGP4 gives up on the set long after its epoch: that is no residual either, not an error.
    far = Observation(Sensor(0.01), utc(ISS_EPOCH + 15000.0), TopocentricElements(0.0, 0.0),
                      CartesianVector(6378.0, 0.0, 0.0))
    assert far.get_residual(iss) is None
    with pytest.raises(TypeError, match="^argument 'satellite': .*'Satellite'"):
        observation.get_residual(site)
    with pytest.raises(TypeError, match="^No constructor defined for ObservationResidual$"):
        ObservationResidual()
    residual = observation.get_residual(iss)
    with pytest.raises(AttributeError):
        residual.range = 1.0
