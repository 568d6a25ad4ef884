"""An Epoch means its instant: one instant given as a UTC, TAI, TT or UT1 epoch gives the same
states, looks and predictions, each labelled with the epoch as given; and sampled products take
their times as start + k x step.

The labelled epochs are made from one UTC epoch with Epoch.to_system, and each result is compared
with the one at that epoch's own UTC count (to_system back to UTC): an ulp of a day count is 0.3 us,
2.4 mm along a low orbit, so only the same UTC count can be held to 1e-6 km. UT1 differs from UTC
only with a time-constants file, whose loading lasts for the process: that case runs in a fresh
interpreter."""
import json
import math
from pathlib import Path

import pytest
from sgp4.api import WGS72, Satrec

from vorantis._vorantis.bodies import Constellation, Observatory, Satellite, Sensor
from vorantis._vorantis.elements import (TLE, Ephemeris, HorizonState, KeplerianElements, KeplerianState,
                                        TopocentricElements)
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.estimation import BatchLeastSquares, Observation
from vorantis._vorantis.propagation import InertialPropagator
from vorantis._vorantis.time import Epoch, TimeSpan

from conftest import run_python, trimmed_sample_sets, utc

ISS = trimmed_sample_sets()[0]
ISS_EPOCH = 25868.20589127  # the set's own epoch, 2020-10-27
INSTANT = ISS_EPOCH + 0.3
SITE = (-0.22, -78.51, 2.85)
IERS_FILE = Path(__file__).parent / "data" / "time_constants_iers.txt"
JD_OF_DS50_ZERO = 2433281.5
TOLERANCE = 1e-6  # km, and degrees for the angles


def numbers_of_state(state):
    return [state.position.x, state.position.y, state.position.z, state.velocity.x, state.velocity.y, state.velocity.z]


def label_of(epoch):
    return [epoch.days_since_1950, int(epoch.time_system)]


def satellite_state(iss, site, epoch):
    state = iss.get_state_at_epoch(epoch)
    return numbers_of_state(state), label_of(state.epoch)


def propagator_state(iss, site, epoch):
    state = InertialPropagator.from_tle(TLE.from_lines(*ISS)).get_cartesian_state_at_epoch(epoch)
    return numbers_of_state(state), label_of(state.epoch)


def sampled_ephemeris_state(iss, site, epoch):
    # Sampled over the hour around the instant (UTC), read at the epoch.
    ephemeris = iss.get_ephemeris(utc(INSTANT - 1 / 48), utc(INSTANT + 1 / 48), TimeSpan.from_minutes(1))
    state = ephemeris.get_state_at_epoch(epoch)
    return numbers_of_state(state), label_of(state.epoch)


def one_state_ephemeris_state(iss, site, epoch):
    # Stored at the epoch and read back at it: a TAI state used to be filed at its instant and then
    # looked for at the count read as UTC, where there is none.
    state = Ephemeris("one", None, iss.get_state_at_epoch(epoch)).get_state_at_epoch(epoch)
    return numbers_of_state(state), label_of(state.epoch)


def constellation_state(iss, site, epoch):
    constellation = Constellation()
    constellation.add("iss", iss)
    state = constellation.get_states_at_epoch(epoch)["iss"]
    return numbers_of_state(state), label_of(state.epoch)


def site_state(iss, site, epoch):
    state = site.get_state_at_epoch(epoch)
    return numbers_of_state(state), label_of(state.epoch)


def horizon_look(iss, site, epoch):
    look = HorizonState.from_teme_states(site.get_state_at_epoch(epoch), iss.get_state_at_epoch(epoch))
    return [look.elements.azimuth, look.elements.elevation, look.elements.range], label_of(look.epoch)


def topocentric_look(iss, site, epoch):
    looks = [site.get_topocentric_to_satellite(epoch, iss, frame)
             for frame in (ReferenceFrame.TEME, ReferenceFrame.J2000)]
    return [value for t in looks for value in (t.right_ascension, t.declination, t.range)], None


def field_of_view_look(iss, site, epoch):
    constellation = Constellation()
    constellation.add("iss", iss)
    report = site.get_field_of_view_report(epoch, TopocentricElements(0.0, 0.0), 180.0, constellation,
                                           ReferenceFrame.J2000)
    (candidate,) = report.candidates
    t = candidate.direction
    return [t.right_ascension, t.declination, t.range], label_of(report.epoch)


def observation_prediction(iss, site, epoch):
    # What the estimator predicts, read as the weighted RMS of one observation (noise 1 degree) whose
    # values and site are those of the UTC instant: about 0 where the prediction is made there.
    reference = utc(INSTANT)
    seen = site.get_topocentric_to_satellite(reference, iss, ReferenceFrame.TEME)
    observation = Observation(Sensor(1.0), epoch, seen, site.get_state_at_epoch(reference).position)
    estimator = BatchLeastSquares([observation], iss)
    with pytest.raises(RuntimeError, match="^Unable to compute delta_x$"):
        estimator.iterate()  # two values cannot fix six elements; the RMS is recorded first
    return [estimator.weighted_rms], None


LOOKS = [satellite_state, propagator_state, sampled_ephemeris_state, one_state_ephemeris_state, constellation_state,
         site_state, horizon_look, topocentric_look, field_of_view_look, observation_prediction]


def look_row(look, systems, iss, site):
    """{system name: [values, result label, given label] or an error text} for the instant under
    each label, and under the UTC count each label converts back to ("<name> as UTC")."""
    row = {}
    for system in systems:
        epoch = utc(INSTANT).to_system(system)
        for name, given in ((system.value, epoch), (system.value + " as UTC", epoch.to_system(TimeSystem.UTC))):
            try:
                row[name] = [*look(iss, site, given), label_of(given)]
            except Exception as error:  # reported by the test that reads the row
                row[name] = f"{type(error).__name__}: {error}"
    return row


def look_under_every_label(systems):
    iss, site = Satellite.from_tle(TLE.from_lines(*ISS)), Observatory(*SITE)
    return {look.__name__: look_row(look, systems, iss, site) for look in LOOKS}


def assert_same_instant(row, system):
    assert not isinstance(row[system], str), row[system]
    values, label, given = row[system]
    reference, reference_label, given_utc = row[system + " as UTC"]
    assert values == pytest.approx(reference, abs=TOLERANCE)
    assert given[1] == int(getattr(TimeSystem, system)) and given_utc[1] == int(TimeSystem.UTC)
    if label is not None:  # the result is labelled with the epoch as given
        assert label == given and reference_label == given_utc


@pytest.mark.parametrize("system", [TimeSystem.TAI, TimeSystem.TT], ids=lambda s: s.value)
@pytest.mark.parametrize("look", LOOKS, ids=lambda look: look.__name__)
def test_tai_and_tt_epochs_of_an_instant_give_its_results_under_their_label(look, system, no_key_leaks):
    row = look_row(look, [system], Satellite.from_tle(TLE.from_lines(*ISS)), Observatory(*SITE))
    assert_same_instant(row, system.value)


@pytest.fixture(scope="module")
def with_time_constants():
    code = f"""
import json, sys
sys.path.insert(0, {str(Path(__file__).parent)!r})
from vorantis._vorantis import time_func_interface
from vorantis._vorantis.enums import TimeSystem
time_func_interface.load_time_constants({str(IERS_FILE)!r})
import test_time_labels as labels
out = labels.look_under_every_label([TimeSystem.UT1, TimeSystem.TAI])
out["ut1_minus_utc_s"] = (labels.utc(labels.INSTANT).to_system(TimeSystem.UT1).days_since_1950 - labels.INSTANT) * 86400
print(json.dumps(out))
"""
    return json.loads(run_python(code).stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("system", ["UT1", "TAI"])
@pytest.mark.parametrize("look", [look.__name__ for look in LOOKS])
def test_with_time_constants_loaded_ut1_and_tai_epochs_mean_their_instant(with_time_constants, look, system):
    # The file's UT1 - UTC at the instant (0.22 s): its count read as UTC would put the ISS 1.7 km off.
    assert abs(with_time_constants["ut1_minus_utc_s"]) > 0.1
    assert_same_instant(with_time_constants[look], system)


def test_the_state_at_a_tai_epoch_is_the_sgp4_package_state_37_seconds_before_its_count(no_key_leaks):
    tai = Epoch.from_days_since_1950(INSTANT, TimeSystem.TAI)
    state = Satellite.from_tle(TLE.from_lines(*ISS)).get_state_at_epoch(tai)
    assert label_of(state.epoch) == label_of(tai)
    day = math.floor(INSTANT)
    error, position, velocity = Satrec.twoline2rv(ISS[1], ISS[2], WGS72).sgp4(
        JD_OF_DS50_ZERO + day, (INSTANT - day) - 37.0 / 86400.0)
    assert error == 0
    # The package and libsaal differ by rounding alone; the count read as UTC would be 283 km away.
    assert math.dist(numbers_of_state(state)[:3], position) < 1e-6
    assert math.dist(numbers_of_state(state)[3:], velocity) < 1e-9


@pytest.mark.parametrize("system", [TimeSystem.TAI, TimeSystem.TT], ids=lambda s: s.value)
def test_elements_given_at_an_epoch_make_the_set_of_its_instant(system, no_key_leaks):
    def satellite_at(epoch):
        sat = Satellite()
        sat.keplerian_state = KeplerianState(epoch, KeplerianElements(6900.0, 0.001, 51.6, 10.0, 20.0, 30.0),
                                             ReferenceFrame.TEME, KeplerianType.MeanKozaiGP)
        return sat

    given = utc(INSTANT).to_system(system)
    labelled, reference = satellite_at(given), satellite_at(given.to_system(TimeSystem.UTC))
    # The set's epoch is UTC, the one its lines print; the satellite keeps the state as given.
    assert labelled.to_tle().lines == reference.to_tle().lines
    assert label_of(labelled.keplerian_state.epoch) == label_of(given)
    later = utc(INSTANT + 0.1)
    assert numbers_of_state(labelled.get_state_at_epoch(later)) == pytest.approx(
        numbers_of_state(reference.get_state_at_epoch(later)), abs=TOLERANCE)


@pytest.mark.parametrize("system", [TimeSystem.UTC, TimeSystem.TAI], ids=lambda s: s.value)
@pytest.mark.parametrize("minutes, samples", [(5, 289), (1, 1441)])
def test_plot_data_of_a_day_samples_start_plus_k_steps(minutes, samples, system, no_key_leaks):
    # From the midnight after the set's epoch: a running sum of 5-minute steps passes the end before
    # the 289th sample, and one of 1-minute steps falls short of whole minutes (00:04:60.000).
    start = Epoch.from_days_since_1950(math.floor(ISS_EPOCH) + 1.0, system)
    step = minutes / 1440.0
    plot = Satellite.from_tle(TLE.from_lines(*ISS)).get_plot_data(start, start + TimeSpan.from_days(1.0),
                                                                  TimeSpan.from_days(step))
    assert len(plot.epochs) == samples
    assert plot.epochs == [Epoch.from_days_since_1950(start.days_since_1950 + k * step, system).to_iso()
                           for k in range(samples)]
    assert not any(text.endswith(":60.000") for text in plot.epochs)
