"""BatchLeastSquares: construction, properties and the reset rule, solve and iterate, the residual
statistics, every failure of the estimator's table, and its libsaal keys (only the estimator's two
satellites stay registered between calls, whatever a call did)."""
import math

import pytest

from vorantis._vorantis.bodies import Observatory, Satellite, Sensor
from vorantis._vorantis.elements import TLE, KeplerianElements, KeplerianState
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.estimation import BatchLeastSquares, Observation, ObservationResidual
from vorantis._vorantis.time import TimeSpan

from conftest import is_internal_abort, trimmed_sample_sets, utc

ISS = trimmed_sample_sets()[0]
ISS_EPOCH = 25880.20589127
SITE = (28.5, -80.6, 0.0)


def iss(name="ISS (ZARYA)"):
    satellite = Satellite.from_tle(TLE.from_lines(*ISS))
    satellite.name = name
    return satellite


def observations_of(satellite, minutes, range_noise=0.05):
    """Range-and-angles observations of the satellite from the site (seen through vorantis itself)."""
    site = Observatory(*SITE)
    sensor = Sensor(0.01)
    sensor.range_noise = range_noise
    start = satellite.keplerian_state.epoch
    observations = []
    for minute in minutes:
        epoch = start + TimeSpan.from_minutes(minute)
        seen = site.get_topocentric_to_satellite(epoch, satellite, ReferenceFrame.TEME)
        observations.append(Observation(sensor, epoch, seen, site.get_state_at_epoch(epoch).position))
    return observations


def keys(saal_lib):
    return saal_lib.live_keys("tle"), saal_lib.live_keys("sgp4")


def without_propagator():
    """A satellite holding an osculating state: stored, though no propagator is made for it."""
    satellite = Satellite()
    with pytest.raises(ValueError):
        satellite.keplerian_state = KeplerianState(utc(ISS_EPOCH), KeplerianElements(6790.0, 0.001, 51.6, 55.0, 66.0,
                                                                                      4.0),
                                                   ReferenceFrame.TEME, KeplerianType.Osculating)
    return satellite


def test_a_new_estimator_starts_from_a_copy_of_the_a_priori(no_key_leaks):
    a_priori = iss()
    observations = observations_of(a_priori, range(0, 10, 2))
    estimator = BatchLeastSquares(observations, a_priori)
    assert BatchLeastSquares.__text_signature__ == "(obs, a_priori)"
    for method in ("iterate", "solve", "reset"):
        assert getattr(BatchLeastSquares, method).__text_signature__ == "($self)"
    estimate = estimator.current_estimate
    assert (estimate.id, estimate.name, estimate.norad_id) == (a_priori.id, "ISS (ZARYA)", 25544)
    assert estimator.output_type == KeplerianType.MeanKozaiGP
    assert (estimator.max_iterations, estimator.iteration_count, estimator.converged) == (20, 0, False)
    assert (estimator.weighted_rms, estimator.estimate_drag, estimator.estimate_srp) == (None, False, False)
    assert [o.id for o in estimator.observations] == [o.id for o in observations]
    # Copies: the estimator's list and estimate are its own.
    estimator.observations[0].range = 1.0
    assert estimator.observations[0].range == observations[0].range
    with pytest.raises(AttributeError, match="not readable"):
        estimator.a_priori  # noqa: B018
    with pytest.raises(TypeError, match="^argument 'obs': "):
        BatchLeastSquares("not a list", a_priori)
    with pytest.raises(TypeError, match="^argument 'a_priori': "):
        BatchLeastSquares(observations, observations[0])


def test_every_setter_but_max_iterations_resets_the_estimate(no_key_leaks, capfd):
    a_priori = iss()
    estimator = BatchLeastSquares(observations_of(a_priori, range(0, 30, 3)), a_priori)
    estimator.iterate()
    assert estimator.iteration_count == 1 and estimator.weighted_rms is not None
    estimator.max_iterations = 3
    assert estimator.iteration_count == 1 and estimator.current_estimate.id == a_priori.id
    other = iss("other name")
    for name, value in [("output_type", KeplerianType.MeanBrouwerGP), ("observations", estimator.observations[:4]),
                        ("estimate_drag", False), ("a_priori", other), ("reset", None)]:
        estimator.iterate()
        if name == "reset":
            estimator.reset()
        else:
            setattr(estimator, name, value)
        estimate = estimator.current_estimate
        assert (estimator.iteration_count, estimator.converged, estimator.weighted_rms) == (0, False, None), name
        assert estimate.id != a_priori.id and len(estimate.id) == 36 and estimate.id[14] == "4", name
        assert estimate.norad_id == 25544
    assert estimator.current_estimate.name == "other name" and len(estimator.observations) == 4
    assert estimator.current_estimate.keplerian_state.type == KeplerianType.MeanBrouwerGP
    assert estimator.max_iterations == 3
    assert capfd.readouterr().out == ""
    for name, argument in [("output_type", "output_keplerian_type"), ("observations", "obs"),
                           ("estimate_drag", "use_drag"), ("estimate_srp", "use_srp"), ("a_priori", "a_priori"),
                           ("max_iterations", "max_iterations")]:
        with pytest.raises(TypeError, match=f"^argument '{argument}': "):
            setattr(estimator, name, "x")
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(estimator, name)
    with pytest.raises(OverflowError, match="^argument 'max_iterations': can't convert negative int to unsigned$"):
        estimator.max_iterations = -1


@pytest.mark.parametrize("output_type, kept", [(KeplerianType.MeanKozaiGP, False), (KeplerianType.MeanBrouwerGP, False),
                                               (KeplerianType.MeanBrouwerXP, True)])
def test_coefficients_are_seeded_and_srp_kept_only_for_xp_sets(no_key_leaks, capfd, output_type, kept):
    a_priori = iss()
    properties = a_priori.force_properties
    properties.drag_coefficient = properties.srp_coefficient = 0.0
    properties.drag_area, properties.srp_area, properties.mass = 5.0, 6.0, 7.0
    a_priori.force_properties = properties
    estimator = BatchLeastSquares(observations_of(a_priori, range(3)), a_priori)
    estimator.output_type = output_type
    capfd.readouterr()
    estimator.estimate_srp = True
    assert estimator.estimate_srp is kept
    seeded = estimator.current_estimate.force_properties
    assert (seeded.srp_coefficient, seeded.srp_area, seeded.mass) == (0.03, 1.0, 1.0)  # seeded all the same
    estimator.estimate_drag = True
    assert capfd.readouterr().out == "Seeding drag force properties\n"  # once, by this reset
    seeded = estimator.current_estimate.force_properties
    assert (seeded.drag_coefficient, seeded.drag_area, seeded.mass) == (0.01, 1.0, 1.0)
    # With a drag coefficient of its own, the a-priori's values are taken and nothing is printed.
    estimator.a_priori = iss()
    assert capfd.readouterr().out == ""
    assert estimator.current_estimate.force_properties.drag_coefficient == iss().force_properties.drag_coefficient


def test_solve_moves_the_estimate_to_the_last_epoch_and_iterates_to_convergence(no_key_leaks):
    saal_lib = no_key_leaks
    a_priori = iss()
    observations = observations_of(a_priori, [0, 40, 95, 20, 95, 60])
    observations[4].declination += 1e-4  # the later of two equal epochs is the reference
    baseline = keys(saal_lib)
    estimator = BatchLeastSquares(observations, a_priori)
    assert keys(saal_lib) == (baseline[0] + 2, baseline[1] + 2)  # the a-priori copy and the estimate
    estimator.max_iterations = 0
    estimator.solve()
    epoch = estimator.current_estimate.keplerian_state.epoch
    assert epoch.days_since_1950 == observations[4].epoch.days_since_1950
    assert (estimator.iteration_count, estimator.weighted_rms, estimator.converged) == (0, None, False)
    estimator.max_iterations = 1
    estimator.solve()
    assert (estimator.iteration_count, estimator.converged) == (1, False)  # one step cannot compare RMS values
    estimator.max_iterations = 20
    estimator.solve()
    assert estimator.converged and 2 <= estimator.iteration_count < 20
    assert keys(saal_lib) == (baseline[0] + 2, baseline[1] + 2)
    # iterate() goes on from there without clearing anything; convergence stays.
    estimator.iterate()
    assert estimator.converged and estimator.iteration_count >= 3
    residuals = estimator.residuals
    assert [epoch.days_since_1950 for epoch, _ in residuals] == [o.epoch.days_since_1950 for o in observations]
    assert all(isinstance(r, ObservationResidual) for _, r in residuals)
    assert estimator.rms == pytest.approx(math.sqrt(sum(r.range ** 2 for _, r in residuals) / len(residuals)))
    covariance = estimator.covariance
    components = ("radial", "in_track", "cross_track", "radial_velocity", "in_track_velocity", "cross_track_velocity")
    for k, name in enumerate(components):
        mean_square = sum(getattr(r, name) ** 2 for _, r in residuals) / len(residuals)
        assert covariance.get_element(k, k) == pytest.approx(mean_square, rel=1e-12, abs=1e-30), name
    assert covariance.get_element(0, 1) == pytest.approx(
        sum(r.radial * r.in_track for _, r in residuals) / len(residuals), rel=1e-12, abs=1e-30)
    del estimator
    assert keys(saal_lib) == baseline


def test_an_estimator_without_observations(no_key_leaks):
    saal_lib = no_key_leaks
    estimator = BatchLeastSquares([], iss())
    baseline = keys(saal_lib)
    with pytest.raises(RuntimeError, match="^Unable to compute delta_x$"):
        estimator.iterate()
    assert estimator.iteration_count == 1 and math.isnan(estimator.weighted_rms)
    with pytest.raises(RuntimeError, match="^No observations to solve with$") as caught:
        estimator.solve()
    assert caught.value.args == ("No observations to solve with",)
    assert (estimator.iteration_count, estimator.weighted_rms) == (0, None)
    assert math.isnan(estimator.rms) and estimator.covariance is None and estimator.residuals == []
    assert keys(saal_lib) == baseline


def test_a_failed_iteration_inside_solve_is_wrapped(no_key_leaks):
    saal_lib = no_key_leaks
    a_priori = iss()
    # One observation: three measured values cannot determine six elements.
    estimator = BatchLeastSquares(observations_of(a_priori, [5]), a_priori)
    baseline = keys(saal_lib)
    with pytest.raises(RuntimeError) as caught:
        estimator.solve()
    inner = caught.value.args[0]
    assert len(caught.value.args) == 1 and type(inner) is RuntimeError and str(inner) == "Unable to compute delta_x"
    assert estimator.iteration_count == 1 and estimator.weighted_rms is not None
    assert keys(saal_lib) == baseline


@pytest.mark.parametrize("semi_major_axis", [6000.0, 6370.0])
def test_an_estimate_sgp4_cannot_propagate_at_its_epoch_is_a_runtime_error(no_key_leaks, semi_major_axis):
    # Below one Earth radius the set registers but has no state anywhere, its own epoch included.
    saal_lib = no_key_leaks
    a_priori = iss()
    a_priori.keplerian_state = KeplerianState(a_priori.keplerian_state.epoch,
                                              KeplerianElements(semi_major_axis, 0.001, 51.6, 10.0, 20.0, 30.0),
                                              ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
    # Without observations nothing is predicted first: the partials meet the epoch's failure.
    estimator = BatchLeastSquares([], a_priori)
    baseline = keys(saal_lib)
    with pytest.raises(RuntimeError, match=r"^Sgp4PropAll: key \d+: SGP4 error 6 \(decayed"):
        estimator.iterate()
    assert keys(saal_lib) == baseline


def test_an_estimate_without_a_propagator(no_key_leaks):
    saal_lib = no_key_leaks
    satellite = without_propagator()
    observations = observations_of(iss(), range(0, 10, 2))
    estimator = BatchLeastSquares(observations, satellite)
    baseline = keys(saal_lib)
    with pytest.raises(RuntimeError, match="^Inertial propagator is not set$") as caught:
        estimator.solve()  # the move to the reference epoch fails before any iteration
    assert caught.value.args == ("Inertial propagator is not set",)
    with pytest.raises(RuntimeError, match=f"^Error propagating satellite {satellite.id} to 2020-10-27T04:56:29.006$"):
        estimator.iterate()
    assert estimator.weighted_rms is None and estimator.iteration_count == 1
    assert (estimator.rms, estimator.residuals, estimator.covariance) == (None, [], None)
    assert keys(saal_lib) == baseline


def test_settings_that_leave_nothing_to_estimate_are_refused(no_key_leaks):
    a_priori = iss()
    estimator = BatchLeastSquares(observations_of(a_priori, range(0, 30, 3)), a_priori)
    estimator.iterate()
    estimate_id = estimator.current_estimate.id
    with pytest.raises(ValueError, match="^Osculating elements not implemented$"):
        estimator.output_type = KeplerianType.Osculating
    assert estimator.output_type == KeplerianType.MeanKozaiGP and estimator.iteration_count == 1
    for bare in (Satellite(),):
        with pytest.raises(ValueError, match="^The a-priori satellite has no Keplerian state$"):
            estimator.a_priori = bare
        with pytest.raises(ValueError, match="^The a-priori satellite has no Keplerian state$"):
            BatchLeastSquares([], bare)
    assert estimator.current_estimate.id == estimate_id and estimator.iteration_count == 1
    # A state libsaal refuses to register never reaches an a-priori: the satellite keeps the one it had.
    refused = iss()
    with pytest.raises(ValueError, match="^TLE elements must be in the TEME frame$"):
        refused.keplerian_state = KeplerianState(utc(ISS_EPOCH), KeplerianElements(6790.0, 0.001, 51.6, 55.0, 66.0, 4.0),
                                                 ReferenceFrame.J2000, KeplerianType.MeanKozaiGP)
    assert refused.keplerian_state.frame == ReferenceFrame.TEME
    assert estimator.current_estimate.id == estimate_id and estimator.iteration_count == 1
    # An osculating a-priori can be held, though nothing can be estimated from it.
    held = BatchLeastSquares([], without_propagator())
    assert held.output_type == KeplerianType.Osculating
    with pytest.raises(ValueError, match="^Osculating elements not implemented$"):
        held.reset()


def test_fits_in_two_threads_at_once_end_as_fits_one_after_the_other(no_key_leaks):
    """solve() runs without the interpreter lock, so fits in two threads run at once; each ends as it
    does alone."""
    import threading

    def fit(offset_km):
        truth = iss()
        observations = observations_of(truth, range(0, 100, 5))
        a_priori = iss()
        s = a_priori.keplerian_state
        a_priori.keplerian_state = KeplerianState(
            s.epoch, KeplerianElements(s.semi_major_axis + offset_km, s.eccentricity, s.inclination, s.raan,
                                       s.argument_of_perigee, s.mean_anomaly), s.frame, s.type)
        return BatchLeastSquares(observations, a_priori)

    def outcome(estimator):
        s = estimator.current_estimate.keplerian_state
        return (estimator.iteration_count, estimator.weighted_rms, s.semi_major_axis, s.eccentricity)

    serial = []
    for offset in (1.0, -2.0):
        estimator = fit(offset)
        estimator.solve()
        serial.append(outcome(estimator))
    assert serial[0] != serial[1]

    estimators = [fit(1.0), fit(-2.0)]
    threads = [threading.Thread(target=e.solve) for e in estimators]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [outcome(e) for e in estimators] == serial
