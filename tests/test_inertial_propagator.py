"""The SGP4 propagator on its own: the keys it owns, its mean elements against the sgp4 package, and
what happens when libsaal refuses to register or remove its set."""
import gc
import math

import pytest
from sgp4.api import WGS72, Satrec

from vorantis._vorantis.bodies import Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame, TimeSystem
from vorantis._vorantis.propagation import InertialPropagator
from vorantis._vorantis.time import Epoch

from conftest import is_internal_abort, trimmed_sample_sets, utc

EARTH_RADIUS = 6378.135  # WGS-72, the radius SGP4 measures its mean semi-major axis in

SETS = trimmed_sample_sets()
ISS = SETS[0]


def counts(saal):
    gc.collect()
    return saal.live_keys("tle"), saal.live_keys("sgp4")


@pytest.fixture
def unraisable(monkeypatch):
    """What reaches sys.unraisablehook during the test, as (exception, object) pairs."""
    import sys
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda report: seen.append((report.exc_value, report.object)))
    return seen


def test_each_propagator_registers_its_own_copy(no_key_leaks):
    saal = no_key_leaks
    tle = TLE.from_lines(*ISS)
    base = counts(saal)
    first, second = InertialPropagator.from_tle(tle), InertialPropagator.from_tle(tle)
    assert counts(saal) == (base[0] + 2, base[1] + 2)  # two TLE keys, two SGP4 registrations
    e = utc(tle.epoch.days_since_1950 + 0.3)
    expected = first.get_cartesian_state_at_epoch(e).position.x
    del first
    assert counts(saal) == (base[0] + 1, base[1] + 1)
    assert second.get_cartesian_state_at_epoch(e).position.x == expected
    assert tle.lines == (ISS[1], ISS[2])  # the TLE object kept its own key
    assert InertialPropagator.from_tle(tle).get_cartesian_state_at_epoch(e).position.x == expected


def test_properties_copy_the_set_it_was_made_from(no_key_leaks):
    tle = TLE.from_lines(*ISS)
    propagator = InertialPropagator.from_tle(tle)
    state, force = propagator.keplerian_state, propagator.force_properties
    # The stored axis is the Brouwer one, which the sgp4 package also derives from line 2.
    assert state.semi_major_axis == pytest.approx(Satrec.twoline2rv(ISS[1], ISS[2], WGS72).a * EARTH_RADIUS,
                                                  rel=1e-12)
    assert (state.eccentricity, state.inclination, state.raan, state.argument_of_perigee, state.mean_anomaly) == (
        tle.eccentricity, tle.inclination, tle.raan, tle.argument_of_perigee, tle.mean_anomaly)
    assert state.epoch.days_since_1950 == tle.epoch.days_since_1950 and state.epoch.time_system == TimeSystem.UTC
    assert state.type == tle.type == KeplerianType.MeanKozaiGP and state.frame == ReferenceFrame.TEME
    assert force.drag_coefficient == tle.b_term and force.mean_motion_dot == tle.mean_motion_dot
    assert propagator.keplerian_state is not state  # a new object each read


@pytest.mark.parametrize("name, line_1, line_2", SETS, ids=[s[0] for s in SETS])
def test_mean_elements_match_the_sgp4_package(no_key_leaks, name, line_1, line_2):
    propagator = InertialPropagator.from_tle(TLE.from_lines(line_1, line_2))
    reference = Satrec.twoline2rv(line_1, line_2, WGS72)
    start = propagator.keplerian_state.epoch.days_since_1950
    for minutes in (0.0, 300.0, 1440.0):
        epoch = Epoch.from_days_since_1950(start + minutes / 1440.0, TimeSystem.TAI)
        mean = propagator.get_keplerian_state_at_epoch(epoch)
        # After a propagation the package's record holds the mean elements at that time: the TAI
        # epoch's instant, 37 s before the UTC instant of the same count.
        at_utc = epoch.to_system(TimeSystem.UTC).days_since_1950
        assert reference.sgp4_tsince((at_utc - start) * 1440.0)[0] == 0
        assert mean.semi_major_axis == pytest.approx(reference.am * EARTH_RADIUS, rel=1e-13)
        assert mean.eccentricity == pytest.approx(reference.em, rel=1e-12, abs=1e-15)
        for ours, theirs in ((mean.inclination, reference.im), (mean.raan, reference.Om),
                             (mean.argument_of_perigee, reference.om), (mean.mean_anomaly, reference.mm)):
            difference = (ours - math.degrees(theirs) + 180.0) % 360.0 - 180.0
            assert abs(difference) < 1e-9
        # The epoch is kept as given (the TAI label and its count), the set's type, TEME.
        assert mean.epoch.time_system == TimeSystem.TAI and mean.epoch.days_since_1950 == epoch.days_since_1950
        assert mean.type == KeplerianType.MeanKozaiGP and mean.frame == ReferenceFrame.TEME


def test_hostile_epochs_give_none(no_key_leaks):
    propagator = InertialPropagator.from_tle(TLE.from_lines(*ISS))
    for ds50 in (math.nan, math.inf, -math.inf, 1e300, -1e300):
        assert propagator.get_cartesian_state_at_epoch(utc(ds50)) is None
        assert propagator.get_keplerian_state_at_epoch(utc(ds50)) is None


@pytest.mark.parametrize("make", [InertialPropagator.from_tle, Satellite.from_tle], ids=["propagator", "satellite"])
def test_a_refused_sgp4_registration_is_a_value_error_and_hands_the_copy_back(no_key_leaks, make):
    saal = no_key_leaks
    tle = TLE.from_lines(*ISS)
    base = counts(saal)
    saal.fail_next("Sgp4InitSat")
    with pytest.raises(ValueError, match="^Sgp4InitSat: injected failure$"):
        make(tle)
    assert counts(saal) == base
    assert make(tle) is not None  # nothing stays armed or half-registered


@pytest.mark.parametrize("make", [InertialPropagator.from_tle, Satellite.from_tle], ids=["propagator", "satellite"])
def test_a_removal_refused_while_deallocating_is_unraisable_and_the_tle_key_is_back(saal_lib, unraisable, make):
    tle = TLE.from_lines(*ISS)
    base = counts(saal_lib)
    owner = make(tle)
    assert counts(saal_lib) == (base[0] + 1, base[1] + 1)
    saal_lib.fail_next("Sgp4RemoveSat")
    del owner
    saal_lib.disarm()
    assert len(unraisable) == 1
    error = unraisable[0][0]
    assert is_internal_abort(error) and str(error) == "Sgp4RemoveSat: injected failure"
    # The TLE key went back; the registration libsaal refused to remove is still its own.
    assert counts(saal_lib) == (base[0], base[1] + 1)
    assert tle.lines == (ISS[1], ISS[2])


def test_destroying_a_propagator_raises_nothing(saal_lib, unraisable, no_key_leaks):
    propagators = [InertialPropagator.from_tle(TLE.from_lines(*s[1:])) for s in SETS]
    propagators.clear()
    gc.collect()
    assert unraisable == []


def osculating_iss():
    line_1 = ISS[1][:62] + "6" + ISS[1][63:68]
    return TLE.from_lines(ISS[0], line_1 + str(sum(int(c) if c.isdigit() else c == "-" for c in line_1) % 10), ISS[2])


OSCULATING_REFUSED = r"Sgp4InitSat: key \d+: element-set type 6 \(osculating\) cannot be propagated by SGP4$"


@pytest.mark.parametrize("make", [InertialPropagator.from_tle, Satellite.from_tle], ids=["propagator", "satellite"])
def test_an_osculating_set_is_refused_with_libsaals_text(no_key_leaks, make):
    tle = osculating_iss()
    assert tle.type == KeplerianType.Osculating
    base = counts(no_key_leaks)
    with pytest.raises(ValueError, match="^" + OSCULATING_REFUSED):
        make(tle)
    assert counts(no_key_leaks) == base


def test_a_catalog_holding_an_osculating_set_is_refused_whole(no_key_leaks):
    from vorantis._vorantis.bodies import Constellation
    from vorantis._vorantis.catalogs import TLECatalog
    catalog = TLECatalog()
    for name, line_1, line_2 in SETS[1:4]:
        catalog.add(TLE.from_lines(name, line_1, line_2))
    osculating = osculating_iss()
    catalog.add(osculating)
    base = counts(no_key_leaks)
    with pytest.raises(ValueError, match=rf"^satellite 25544 \({osculating.id}\): " + OSCULATING_REFUSED):
        Constellation.from_tle_catalog(catalog)
    assert counts(no_key_leaks) == base
    catalog.remove(osculating.id)
    assert Constellation.from_tle_catalog(catalog).count == 3
