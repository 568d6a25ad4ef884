"""Orbit recovery: observations simulated from the sgp4 package's SGP4 (never from vorantis), an
a-priori satellite put off by 1 km and 1 m/s, and the estimate after `solve` compared with the truth
over the fit span.

The observations are right ascension, declination and range from three sites, taken every minute
while the satellite stands 10 degrees above the site's horizon. The site positions are the
observer positions the observations carry: where they stand is the observation's own statement, so
they come from vorantis's sites and the truth is the line of sight from there to the sgp4 package's
satellite."""
import math

import numpy as np
import pytest
from sgp4.api import WGS72, Satrec

from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import (TLE, CartesianState, CartesianVector, KeplerianElements, KeplerianState,
                                         TopocentricElements)
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.estimation import BatchLeastSquares, Observation

from conftest import utc, vectors, with_checksum

JD_OF_DS50_ZERO = 2433281.5
LEO = ("1 25544U 98067A   20301.20589127  .00001534  00000-0  35580-4 0  9998",
       "2 25544  51.6453  55.2282 0001671  66.3623   4.1804 15.49339680252487")
MEO = ("1 24876U 97035A   20300.06749420 -.00000003  00000-0  00000-0 0  9992",
       "2 24876  55.4577 179.0569 0045069  58.5981 301.9187  2.00561773170636")
# The ISS's plane lowered to about 280 km, with a B* ten times the ISS's.
LOW_LEO = tuple(with_checksum(line) for line in (
    "1 99001U 20001A   20301.20589127  .00010000  00000-0  35000-3 0  9990",
    "2 99001  51.6453  55.2282 0005000  66.3623   4.1804 15.95000000    08"))
SITES = [(28.5, -80.6, 0.0), (-31.9, 115.9, 0.1), (40.4, -4.2, 0.7)]
ANGULAR_NOISE, RANGE_NOISE = 0.005, 0.02  # degrees, km


def truth_position(satrec, ds50):
    whole = math.floor(ds50)
    error, position, _ = satrec.sgp4(JD_OF_DS50_ZERO + whole, ds50 - whole)
    assert error == 0
    return np.array(position)


def epoch_of(satrec):
    return satrec.jdsatepoch - JD_OF_DS50_ZERO + satrec.jdsatepochF


def line_of_sight(position, observer):
    rho = position - observer
    distance = np.linalg.norm(rho)
    return (math.degrees(math.atan2(rho[1], rho[0])) % 360.0, math.degrees(math.asin(rho[2] / distance)), distance)


def simulate(satrec, days, rng=None):
    """(observations, [(ds50, observer position)]) of the satellite over `days` from its epoch."""
    sensor = Sensor(ANGULAR_NOISE)
    sensor.range_noise = RANGE_NOISE
    start = epoch_of(satrec)
    observations, geometry = [], []
    for site in (Observatory(*s) for s in SITES):
        for minute in range(int(days * 1440)):
            ds50 = start + minute / 1440.0
            observer_vector = site.get_state_at_epoch(utc(ds50)).position
            observer, _ = vectors(site.get_state_at_epoch(utc(ds50)))
            rho = truth_position(satrec, ds50) - observer
            if np.dot(rho, observer) < math.sin(math.radians(10.0)) * np.linalg.norm(rho) * np.linalg.norm(observer):
                continue
            ra, dec, distance = line_of_sight(truth_position(satrec, ds50), observer)
            if rng is not None:
                ra, dec = ra + rng.normal(0.0, ANGULAR_NOISE), dec + rng.normal(0.0, ANGULAR_NOISE)
                distance += rng.normal(0.0, RANGE_NOISE)
            seen = TopocentricElements(ra, dec)
            seen.range = distance
            observations.append(Observation(sensor, utc(ds50), seen, observer_vector))
            geometry.append((ds50, observer))
    return observations, geometry


def offset_a_priori(lines, satrec):
    """The truth's satellite whose state at epoch is moved 1 km up and 1 m/s along its velocity."""
    epoch = epoch_of(satrec)
    _, r, v = satrec.sgp4(JD_OF_DS50_ZERO + math.floor(epoch), epoch - math.floor(epoch))
    r, v = np.array(r), np.array(v)
    r, v = r + r / np.linalg.norm(r), v + 0.001 * v / np.linalg.norm(v)
    osculating = CartesianState(utc(epoch), CartesianVector(*r), CartesianVector(*v), ReferenceFrame.TEME).to_keplerian()
    mean = KeplerianElements(osculating.semi_major_axis, osculating.eccentricity, osculating.inclination,
                             osculating.raan, osculating.argument_of_perigee, osculating.mean_anomaly).to_mean()
    satellite = Satellite.from_tle(TLE.from_lines(*lines))
    satellite.keplerian_state = KeplerianState(utc(epoch), mean, ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    return satellite


def worst_distance(satrec, satellite, start, end):
    """The largest distance (km) between the estimate and the truth over the span."""
    distances = []
    for ds50 in np.linspace(start, end, 97):
        position, _ = vectors(satellite.get_state_at_epoch(utc(ds50)))
        distances.append(np.linalg.norm(position - truth_position(satrec, ds50)))
    return max(distances)


def formal_position_sigma(satrec, geometry, start, end):
    """The largest standard deviation (km, root of the trace) of the position over the span that the
    sensors' noise leaves in a least-squares fit of the six mean elements, from the sgp4 package's
    own partials (central differences in its elements)."""
    names = ["ecco", "argpo", "inclo", "mo", "no_kozai", "nodeo"]
    steps = [1e-7, 1e-6, 1e-6, 1e-6, 1e-10, 1e-6]
    times = np.linspace(start, end, 49)

    def shifted(i, step):
        values = {name: getattr(satrec, name) for name in names}
        values[names[i]] += step
        s = Satrec()
        s.sgp4init(WGS72, "i", satrec.satnum, epoch_of(satrec), satrec.bstar, satrec.ndot, satrec.nddot,
                   *[values[n] for n in names])
        return s

    def measured(s):
        return np.concatenate([line_of_sight(truth_position(s, ds50), observer) for ds50, observer in geometry])

    def positions(s):
        return np.concatenate([truth_position(s, ds50) for ds50 in times])

    h_columns, j_columns = [], []
    for i, step in enumerate(steps):
        plus, minus = shifted(i, step), shifted(i, -step)
        dh = measured(plus) - measured(minus)
        dh[0::3] = (dh[0::3] + 180.0) % 360.0 - 180.0
        h_columns.append(dh / (2 * step))
        j_columns.append((positions(plus) - positions(minus)) / (2 * step))
    h, j = np.array(h_columns).T, np.array(j_columns).T
    w = np.tile([ANGULAR_NOISE ** -2, ANGULAR_NOISE ** -2, RANGE_NOISE ** -2], len(geometry))
    c = j @ np.linalg.inv(h.T @ (w[:, None] * h)) @ j.T
    return max(math.sqrt(np.trace(c[3 * k:3 * k + 3, 3 * k:3 * k + 3])) for k in range(len(times)))


@pytest.mark.parametrize("lines", [LEO, MEO], ids=["LEO", "MEO"])
def test_noise_free_observations_recover_the_orbit(no_key_leaks, lines):
    truth = Satrec.twoline2rv(*lines, WGS72)
    start = epoch_of(truth)
    observations, _ = simulate(truth, 2.0)
    a_priori = offset_a_priori(lines, truth)
    assert worst_distance(truth, a_priori, start, start + 2.0) > 100.0  # 1 m/s drifts far in two days
    estimator = BatchLeastSquares(observations, a_priori)
    estimator.solve()
    assert estimator.converged and estimator.iteration_count < estimator.max_iterations
    # Within 10 m: what is left is SGP4's own difference between a set and the same set moved to
    # the last observation's epoch (for the MEO set its resonance terms restart there).
    assert worst_distance(truth, estimator.current_estimate, start, start + 2.0) < 0.010
    estimate = estimator.current_estimate.keplerian_state
    assert estimate.epoch.days_since_1950 == max(o.epoch.days_since_1950 for o in observations)
    assert estimator.rms < 0.010 and estimator.weighted_rms < 0.1


@pytest.mark.parametrize("lines", [LEO, MEO], ids=["LEO", "MEO"])
def test_noisy_observations_give_a_unit_weighted_rms_and_the_error_the_noise_explains(no_key_leaks, lines):
    truth = Satrec.twoline2rv(*lines, WGS72)
    start = epoch_of(truth)
    observations, geometry = simulate(truth, 2.0, rng=np.random.default_rng(20260101))
    estimator = BatchLeastSquares(observations, offset_a_priori(lines, truth))
    estimator.solve()
    assert estimator.converged
    # Noise drawn at the sensors' own sigmas: residuals of one sigma each on average.
    assert 0.8 <= estimator.weighted_rms <= 1.2
    # The estimate lies where the noise lets it: at most four standard deviations of the position
    # that a fit of these observations can reach (a 3-D error beyond 4 sigma has a chance of under
    # 0.1%), plus the 10 m the noise-free fit leaves.
    sigma = formal_position_sigma(truth, geometry, start, start + 2.0)
    error = worst_distance(truth, estimator.current_estimate, start, start + 2.0)
    assert error < 4.0 * sigma + 0.010, (error, sigma)
    assert error > 0.1 * sigma  # the noise did reach the estimate


def test_drag_is_estimated_from_three_days_of_a_low_orbit(no_key_leaks, capfd):
    truth = Satrec.twoline2rv(*LOW_LEO, WGS72)
    start = epoch_of(truth)
    observations, _ = simulate(truth, 3.0)
    a_priori = offset_a_priori(LOW_LEO, truth)
    properties = a_priori.force_properties
    properties.drag_coefficient = 0.0  # no drag known: the estimator seeds its own
    a_priori.force_properties = properties
    capfd.readouterr()
    estimator = BatchLeastSquares(observations, a_priori)
    estimator.estimate_drag = True
    assert capfd.readouterr().out == "Seeding drag force properties\n"
    assert estimator.current_estimate.force_properties.drag_coefficient == 0.01  # 2.2 times the truth's
    estimator.solve()
    assert estimator.converged
    b_star = estimator.current_estimate.force_properties.drag_coefficient / 12.741621
    assert b_star == pytest.approx(truth.bstar, rel=0.05)
    assert worst_distance(truth, estimator.current_estimate, start, start + 3.0) < 0.1
