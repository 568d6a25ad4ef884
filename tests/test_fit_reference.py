"""A fit of mixed observation kinds ends as it did when every observation was propagated on its own:
the same iteration count and convergence, the same weighted RMS and elements to well under what the
measurements resolve. The iteration makes its predictions through the batch entry point only and
registers no copy of a set it would throw away."""
import math

import pytest

from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, KeplerianElements, KeplerianState
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.time import TimeSpan

from conftest import trimmed_sample_sets

ISS = trimmed_sample_sets()[0]
SITES = [(28.5, -80.6, 0.0), (-31.9, 115.9, 0.1)]
CASES = [(False, KeplerianType.MeanKozaiGP), (True, KeplerianType.MeanBrouwerGP)]


def sensors():
    """Angles only; angles and range; every kind."""
    angles = Sensor(0.01)
    ranged = Sensor(0.01)
    ranged.range_noise = 0.05
    full = Sensor(0.01)
    full.range_noise, full.range_rate_noise, full.angular_rate_noise = 0.05, 1e-4, 1e-4
    return [angles, ranged, full]


def mixed_observations(truth):
    """Every 3 minutes for three hours, sites and sensors taken in turn, with a deterministic error
    on the angles and the range so that the fit settles on a non-zero RMS."""
    sites = [Observatory(*s) for s in SITES]
    kinds = sensors()
    start = truth.keplerian_state.epoch
    observations = []
    for k in range(60):
        epoch = start + TimeSpan.from_minutes(3 * k)
        site = sites[k % 2]
        seen = site.get_topocentric_to_satellite(epoch, truth, ReferenceFrame.TEME)
        observation = Observation(kinds[k % 3], epoch, seen, site.get_state_at_epoch(epoch).position)
        observation.right_ascension = (observation.right_ascension + 2e-3 * math.sin(k)) % 360.0
        observation.declination += 2e-3 * math.cos(1.3 * k)
        observation.range += 0.03 * math.sin(0.7 * k)
        observations.append(observation)
    return observations


def mixed_fit(estimate_drag, output_type):
    truth = Satellite.from_tle(TLE.from_lines(*ISS))
    a_priori = Satellite.from_tle(TLE.from_lines(*ISS))
    s = a_priori.keplerian_state
    a_priori.keplerian_state = KeplerianState(
        s.epoch, KeplerianElements(s.semi_major_axis + 1.5, s.eccentricity, s.inclination + 0.01, s.raan,
                                   s.argument_of_perigee, s.mean_anomaly - 0.02), s.frame, s.type)
    estimator = BatchLeastSquares(mixed_observations(truth), a_priori)
    estimator.output_type = output_type
    estimator.estimate_drag = estimate_drag
    return estimator


def outcome(estimator):
    s = estimator.current_estimate.keplerian_state
    return {"iterations": estimator.iteration_count, "converged": estimator.converged,
            "weighted_rms": estimator.weighted_rms,
            "elements": [s.semi_major_axis, s.eccentricity, s.inclination, s.raan, s.argument_of_perigee,
                         s.mean_anomaly],
            "drag": estimator.current_estimate.force_properties.drag_coefficient}


# Recorded from the fit that propagated one observation at a time.
RECORDED = {
    "False-KeplerianType.MeanKozaiGP": {"iterations": 4, "converged": True, "weighted_rms": 0.20406310343091566,
        "elements": [6797.296440557408, 0.00016739110724731105, 51.64518905825296, 54.6196621160531, 66.96687218542303, 329.61146534159707],
        "drag": 0.00045334687518},
    "True-KeplerianType.MeanBrouwerGP": {"iterations": 4, "converged": True, "weighted_rms": 0.20278898547609023,
        "elements": [6797.293760820667, 0.00016741218950516794, 51.64518617378844, 54.61966969156749, 67.0094183512229, 329.56898117500947],
        "drag": 0.0022365011712271016},
}

# What a 1e-9 km difference in the states may move, far below what the observations resolve.
ELEMENT_TOLERANCES = [1e-7, 1e-11, 1e-8, 1e-8, 1e-5, 1e-5]


@pytest.mark.parametrize("estimate_drag, output_type", CASES)
def test_a_fit_ends_as_the_recorded_one(no_key_leaks, estimate_drag, output_type):
    estimator = mixed_fit(estimate_drag, output_type)
    estimator.solve()
    got, want = outcome(estimator), RECORDED[f"{estimate_drag}-{output_type}"]
    assert (got["iterations"], got["converged"]) == (want["iterations"], want["converged"])
    assert got["weighted_rms"] == pytest.approx(want["weighted_rms"], rel=1e-9)
    for name, value, expected, tolerance in zip("a e i raan argp m".split(), got["elements"], want["elements"],
                                                ELEMENT_TOLERANCES):
        assert value == pytest.approx(expected, abs=tolerance), name
    # B* is the least determined over three hours: the kernels' rounding moves it by about 1e-5 of itself.
    assert got["drag"] == pytest.approx(want["drag"], rel=1e-4)


@pytest.mark.parametrize("function", ["Sgp4PropDs50UtcPosVel", "TleDuplicateSat"])
def test_an_iteration_neither_propagates_time_by_time_nor_copies_a_set(no_key_leaks, function):
    saal_lib = no_key_leaks
    estimator = mixed_fit(True, KeplerianType.MeanKozaiGP)
    saal_lib.fail_next(function)
    estimator.iterate()
    assert saal_lib.lib.DiagFailNextCall(function.encode()) == 2, f"{function} was called"  # still armed
    saal_lib.disarm()
