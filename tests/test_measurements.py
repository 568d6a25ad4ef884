"""The estimator's measurement model: which kinds an observation measures, their weights, and the
values a satellite predicts for them.

The model is internal; the tests read it back through the weighted RMS that an estimator records
on its first iteration, sqrt(sum(w (y - y_hat)^2) / m), before any correction. One observation of
fewer than six values cannot determine the six elements, so that iteration then stops at "Unable
to compute delta_x" with the RMS recorded.
Giving the angles a noise of 1e6 degrees takes their share out of the sum, so one further kind's
difference can be read on its own."""
import math

import numpy as np
import pytest

from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, KeplerianState, TopocentricElements
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.time import Epoch

from conftest import trimmed_sample_sets, utc

JD_OF_DS50_ZERO = 2433281.5
ISS = trimmed_sample_sets()[0]
ISS_EPOCH = 25880.20589127
SITE = (-0.22, -78.51, 2.85)
MUTED_ANGLES = 1e6


def first_weighted_rms(observations, satellite):
    estimator = BatchLeastSquares(observations, satellite)
    try:
        estimator.iterate()
    except RuntimeError as error:
        assert str(error) == "Unable to compute delta_x"
    return estimator.weighted_rms


def sensor_with(angular, range_noise=None, range_rate_noise=None, angular_rate_noise=None):
    sensor = Sensor(angular)
    for field, value in (("range_noise", range_noise), ("range_rate_noise", range_rate_noise),
                         ("angular_rate_noise", angular_rate_noise)):
        if value is not None:
            setattr(sensor, field, value)
    return sensor


def skyfield_views(ds50, offsets=(-1.0, 0.0, 1.0)):
    """skyfield's TEME line of sight (ra, dec, range) from the site at the given seconds around ds50."""
    from skyfield.api import EarthSatellite, load
    from skyfield.sgp4lib import TEME
    from skyfield.toposlib import Geoid

    ts = load.timescale(delta_t=69.184)  # UT1 = UTC, as vorantis has it without a time-constants file
    ground = Geoid("WGS72", 6378135.0, 298.26).latlon(SITE[0], SITE[1], elevation_m=SITE[2] * 1000.0)
    relative = EarthSatellite(ISS[1], ISS[2], ISS[0], ts) - ground
    views = []
    for seconds in offsets:
        t = ts.tt_jd(ds50 + JD_OF_DS50_ZERO + (69.184 + seconds) / 86400.0)
        x, y, z = relative.at(t).frame_xyz(TEME).km
        views.append((math.degrees(math.atan2(y, x)) % 360.0, math.degrees(math.atan2(z, math.hypot(x, y))),
                      math.sqrt(x * x + y * y + z * z)))
    return views


@pytest.mark.parametrize("hours", [0.0, 2.6, 9.1, 17.7])
def test_predictions_match_skyfield_and_its_central_differences(no_key_leaks, hours):
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    site = Observatory(*SITE)
    ds50 = ISS_EPOCH + hours / 24.0
    position = site.get_state_at_epoch(utc(ds50)).position
    before, now, after = skyfield_views(ds50)
    ra_rate = ((after[0] - before[0] + 180.0) % 360.0 - 180.0) / 2.0
    dec_rate, range_rate = (after[1] - before[1]) / 2.0, (after[2] - before[2]) / 2.0

    def difference(seen, sensor, count):
        return first_weighted_rms([Observation(sensor, utc(ds50), seen, position)], iss) * math.sqrt(count)

    # Right ascension and declination together: sqrt(d_ra^2 + d_dec^2) in degrees.
    assert difference(TopocentricElements(now[0], now[1]), sensor_with(1.0), 2) < 1e-4
    # Each further kind alone, measured in units of its tolerance. The rates come from SGP4's own
    # velocity, which is not quite the derivative of its position (the short-period terms are
    # differentiated only in part): against central differences of positions that leaves up to
    # 4e-5 km/s and 4e-7 degree/s here, while the +-1 s differences themselves agree with +-0.5 s
    # ones to 1e-6 km/s.
    cases = [("range", now[2], dict(range_noise=0.01)),
             ("range_rate", range_rate, dict(range_rate_noise=1e-4)),
             ("right_ascension_rate", ra_rate, dict(angular_rate_noise=1e-6)),
             ("declination_rate", dec_rate, dict(angular_rate_noise=1e-6))]
    for field, value, noise in cases:
        seen = TopocentricElements(now[0], now[1])
        setattr(seen, field, value)
        assert difference(seen, sensor_with(MUTED_ANGLES, **noise), 3) < 1.0, field


# Observed minus predicted offsets given to each kind, and the sensor's noises.
OFFSETS = {"right_ascension": 0.004, "declination": -0.003, "range": 0.3, "range_rate": -0.002,
           "right_ascension_rate": 2e-5, "declination_rate": -3e-5}
NOISES = {"angular": 0.002, "range_noise": 0.1, "range_rate_noise": 0.001, "angular_rate_noise": 1e-5}
RATE_NOISE_OF = {"range": "range_noise", "range_rate": "range_rate_noise", "right_ascension_rate": "angular_rate_noise",
                 "declination_rate": "angular_rate_noise"}


@pytest.mark.parametrize("values, noises, measured", [
    ((), (), ["right_ascension", "declination"]),
    (("range",), (), ["right_ascension", "declination"]),  # a value without its noise
    ((), ("range_noise", "range_rate_noise", "angular_rate_noise"), ["right_ascension", "declination"]),
    (("range",), ("range_noise",), ["right_ascension", "declination", "range"]),
    (("range_rate",), ("range_noise", "range_rate_noise"), ["right_ascension", "declination", "range_rate"]),
    (("right_ascension_rate",), ("angular_rate_noise",), ["right_ascension", "declination", "right_ascension_rate"]),
    (("declination_rate",), ("angular_rate_noise",), ["right_ascension", "declination", "declination_rate"]),
    (("range", "range_rate", "right_ascension_rate", "declination_rate"),
     ("range_noise", "range_rate_noise", "angular_rate_noise"),
     ["right_ascension", "declination", "range", "range_rate", "right_ascension_rate", "declination_rate"]),
])
def test_measured_kinds_and_their_weights(no_key_leaks, values, noises, measured):
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    site = Observatory(*SITE)
    epoch = utc(ISS_EPOCH + 0.25)
    predicted = site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.TEME)
    seen = TopocentricElements(predicted.right_ascension + OFFSETS["right_ascension"],
                               predicted.declination + OFFSETS["declination"])
    for field in values:
        setattr(seen, field, getattr(predicted, field) + OFFSETS[field])
    sensor = sensor_with(NOISES["angular"], **{name: NOISES[name] for name in noises})
    observation = Observation(sensor, epoch, seen, site.get_state_at_epoch(epoch).position)
    sigma = {"right_ascension": NOISES["angular"], "declination": NOISES["angular"],
             **{field: NOISES[RATE_NOISE_OF[field]] for field in RATE_NOISE_OF}}
    # Weight 1/sigma^2 for each measured kind, and nothing of the kinds left out.
    want = math.sqrt(sum((OFFSETS[k] / sigma[k]) ** 2 for k in measured) / len(measured))
    assert first_weighted_rms([observation], iss) == pytest.approx(want, rel=1e-6)


@pytest.mark.parametrize("observed_minus_predicted", [360.0, -360.0, 359.999, -359.999, 720.0005])
def test_right_ascension_differences_go_the_short_way_round(no_key_leaks, observed_minus_predicted):
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    site = Observatory(*SITE)
    epoch = utc(ISS_EPOCH + 0.25)
    predicted = site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.TEME)
    seen = TopocentricElements(predicted.right_ascension + observed_minus_predicted, predicted.declination)
    observation = Observation(sensor_with(1.0), epoch, seen, site.get_state_at_epoch(epoch).position)
    short_way = (observed_minus_predicted + 180.0) % 360.0 - 180.0
    assert first_weighted_rms([observation], iss) * math.sqrt(2) == pytest.approx(abs(short_way), abs=1e-9)


def test_epochs_of_every_time_system_are_predicted_at_their_instant(no_key_leaks):
    # SGP4 is asked at the epoch's UTC count, and the line of sight needs no Greenwich angle: a TAI,
    # TT or UT1 observation of an instant is predicted like the UTC one, not refused.
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    site = Observatory(*SITE)
    epoch = utc(ISS_EPOCH + 0.4)
    seen = site.get_topocentric_to_satellite(epoch, iss, ReferenceFrame.TEME)
    seen.declination += 0.01
    seen.range += 0.5
    position = site.get_state_at_epoch(epoch).position
    sensor = sensor_with(0.01, range_noise=0.1)
    rms = [first_weighted_rms([Observation(sensor, epoch.to_system(system), seen, position)], iss)
           for system in (TimeSystem.UTC, TimeSystem.TAI, TimeSystem.UT1, TimeSystem.TT)]
    # To the count's round trip through the label: an ulp of it moves the range by 2 mm (a 1e-5 share).
    assert rms == pytest.approx([math.sqrt((1.0 + 25.0) / 3.0)] * 4, rel=2e-5)


def test_a_satellite_that_cannot_be_predicted_names_itself_and_the_time(no_key_leaks):
    site = Observatory(*SITE)
    seen = TopocentricElements(10.0, 20.0)
    # SGP4 gives up on the set long after its epoch.
    iss = Satellite.from_tle(TLE.from_lines(*ISS))
    far = utc(ISS_EPOCH + 15000.0)
    estimator = BatchLeastSquares([Observation(Sensor(0.01), far, seen, site.get_state_at_epoch(far).position)], iss)
    with pytest.raises(RuntimeError, match=f"^Error propagating satellite {iss.id} to 2061-12-03T04:56:29.006$"):
        estimator.iterate()
    assert estimator.weighted_rms is None and estimator.iteration_count == 1
    # No propagator at all; the time is the day count read as UTC, whatever the label.
    bare = Satellite()
    for system in (TimeSystem.UTC, TimeSystem.TAI):
        midnight = Epoch.from_days_since_1950(27029.0, system)  # 2024-01-01T00:00:00
        observation = Observation(Sensor(0.01), midnight, seen, site.get_state_at_epoch(midnight).position)
        with pytest.raises(RuntimeError, match=f"^Error propagating satellite {bare.id} to 2024-01-01T00:00:00.000$"):
            estimator_without_propagator(observation, bare).iterate()
    # A count the calendar cannot show is named as it is, not as 0000-00-00T00:00:00.000.
    unknown = Epoch.from_days_since_1950(math.nan, TimeSystem.UTC)
    observation = Observation(Sensor(0.01), unknown, seen, site.get_state_at_epoch(midnight).position)
    with pytest.raises(RuntimeError, match=f"^Error propagating satellite {bare.id} to day count nan$"):
        estimator_without_propagator(observation, bare).iterate()


def estimator_without_propagator(observation, satellite):
    """An estimator whose estimate has no propagator: built on a satellite holding an osculating
    state, which is stored although no propagator can be made for it."""
    from vorantis._vorantis.elements import KeplerianElements
    state = KeplerianState(utc(ISS_EPOCH), KeplerianElements(6790.0, 0.001, 51.6, 55.0, 66.0, 4.0),
                           ReferenceFrame.TEME, KeplerianType.Osculating)
    with pytest.raises(ValueError):
        satellite.keplerian_state = state
    assert satellite.keplerian_state is not None
    return BatchLeastSquares([observation], satellite)
