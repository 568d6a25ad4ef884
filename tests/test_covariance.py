"""Covariance: element access, the index check and the standard deviations.

Covariance objects come only from the estimator (BatchLeastSquares.covariance); the fixture below
makes one through it and the tests then overwrite its elements with known values.
"""
import math

import pytest

import vorantis._vorantis as root

ISS = ("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
       "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537")


def estimator_covariance():
    """A covariance from a short batch of range-and-angles observations of the ISS."""
    elements, bodies, estimation, time, enums = root.elements, root.bodies, root.estimation, root.time, root.enums
    satellite = bodies.Satellite.from_tle(elements.TLE.from_lines(*ISS))
    site = bodies.Observatory(28.5, -80.6, 0.0)
    sensor = bodies.Sensor(0.01)
    sensor.range_noise = 0.05
    start = satellite.keplerian_state.epoch
    observations = []
    for minute in range(0, 20, 2):
        epoch = start + time.TimeSpan.from_minutes(minute)
        seen = site.get_topocentric_to_satellite(epoch, satellite, enums.ReferenceFrame.TEME)
        observations.append(estimation.Observation(sensor, epoch, seen, site.get_state_at_epoch(epoch).position))
    estimator = estimation.BatchLeastSquares(observations, satellite)
    estimator.solve()
    covariance = estimator.covariance
    assert covariance is not None
    return covariance


@pytest.fixture
def covariance():
    """A covariance whose element (i, j) holds 10 * i + j + 1."""
    c = estimator_covariance()
    for i in range(6):
        for j in range(6):
            c.set_element(i, j, 10.0 * i + j + 1)
    return c


def test_the_estimator_gives_a_relative_covariance():
    c = estimator_covariance()
    assert c.covariance_type == root.enums.CovarianceType.Relative
    assert c.covariance_type.value == "Relative"
    assert all(s >= 0 for s in c.sigmas)
    assert [c.get_element(k, k) for k in range(6)] == pytest.approx([s * s for s in c.sigmas])


def test_elements_are_written_one_at_a_time(covariance):
    assert [[covariance.get_element(i, j) for j in range(6)] for i in range(6)] == [
        [10.0 * i + j + 1 for j in range(6)] for i in range(6)]
    covariance.set_element(0, 1, 2.5)
    assert covariance.get_element(0, 1) == 2.5 and covariance.get_element(1, 0) == 11.0  # not kept symmetric
    assert covariance.sigmas == [math.sqrt(11.0 * k + 1) for k in range(6)]


def test_a_negative_variance_gives_nan_in_sigmas(covariance):
    covariance.set_element(2, 2, -1.0)
    sigmas = covariance.sigmas
    assert math.isnan(sigmas[2]) and sigmas[:2] == [1.0, math.sqrt(12.0)]


@pytest.mark.parametrize("i, j", [(6, 0), (0, 6), (6, 6), (2 ** 64 - 1, 0)])
def test_an_index_above_5_is_an_index_error_and_changes_nothing(covariance, i, j):
    for call in (lambda: covariance.get_element(i, j), lambda: covariance.set_element(i, j, 99.0)):
        with pytest.raises(IndexError, match=rf"^Covariance index \({i}, {j}\) is out of range: rows and columns are 0 to 5$"):
            call()
    assert covariance.get_element(5, 5) == 56.0
    assert [covariance.get_element(k, 0) for k in range(6)] == [10.0 * k + 1 for k in range(6)]


def test_the_class_has_no_constructor_and_its_method_signatures():
    Covariance = root.estimation.Covariance
    with pytest.raises(TypeError, match="^No constructor defined for Covariance$"):
        Covariance()
    assert Covariance.get_element.__text_signature__ == "($self, i, j)"
    assert Covariance.set_element.__text_signature__ == "($self, i, j, value)"


def test_indices_must_be_non_negative_integers(covariance):
    with pytest.raises(OverflowError):
        covariance.get_element(-1, 0)
    with pytest.raises(TypeError, match="^argument 'j': "):
        covariance.get_element(0, 1.0)
    # Arguments are converted before the index is checked: a bad value wins over a bad index.
    with pytest.raises(TypeError, match="^argument 'value': "):
        covariance.set_element(9, 0, "1")
    with pytest.raises(TypeError, match="^argument 'j': "):
        covariance.get_element(9, "0")
    assert covariance.get_element(0, 0) == 1.0
