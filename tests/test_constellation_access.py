"""A constellation's passes over a ground site: the members' own access reports against the site,
concatenated in member order, with the refusals, the empty constellation and the keys handed back
when a member's work aborts."""
import math

import pytest

from vorantis._vorantis.bodies import Constellation, Observatory, Satellite
from vorantis._vorantis.elements import Ephemeris, KeplerianElements, KeplerianState
from vorantis._vorantis.enums import KeplerianType, ReferenceFrame
from vorantis._vorantis.time import TimeSpan

from conftest import is_internal_abort, utc
from test_constellation import screening_constellation, screening_start
from test_horizon_access import BAD_DURATIONS, access_tuple

MIN_EL = 10.0


def site():
    observatory = Observatory(40.43, -4.25, 0.83)
    observatory.id = "Cebreros"
    return observatory


def members_one_by_one(c, observatory, start, end, min_el, min_duration):
    """What each member's own report against the site finds, in member order."""
    found = []
    for key in c.keys():
        own = c[key].get_observatory_access_report([observatory], start, end, min_el, min_duration)
        if own is not None:
            found.extend(access_tuple(a) for a in own.accesses)
    return found


# Two minutes samples the ephemerides at the scan's own step; eight minutes at the five-minute
# ceiling, below the scan step.
@pytest.mark.parametrize("min_duration", [TimeSpan.from_minutes(2), TimeSpan.from_minutes(8)],
                         ids=["two minutes", "eight minutes"])
def test_the_report_is_every_members_own_report_in_member_order(min_duration, no_key_leaks):
    c = screening_constellation()
    c.add("no propagator", Satellite())
    observatory, start = site(), screening_start()
    end = start + TimeSpan.from_days(1)
    report = c.get_horizon_access_report(observatory, start, end, MIN_EL, min_duration)
    assert (report.start.days_since_1950, report.end.days_since_1950, report.elevation_threshold,
            report.duration_threshold.in_days()) == (start.days_since_1950, end.days_since_1950, MIN_EL,
                                                     min_duration.in_days())
    got = [access_tuple(a) for a in report.accesses]
    assert got == members_one_by_one(c, observatory, start, end, MIN_EL, min_duration)
    # Several members pass over the site, and every access is labelled with the site.
    assert len({a.satellite_id for a in report.accesses}) > 3
    assert {a.observatory_id for a in report.accesses} == {"Cebreros"}


def plain_searches(c, observatory, start, end, min_el, min_duration):
    """Each member's ephemeris searched against the site's, both sampled as the report samples them."""
    step = min(min_duration.in_days(), TimeSpan.from_minutes(5).in_days())
    t0, count = start.days_since_1950, round((end.days_since_1950 - start.days_since_1950) / step)
    site_ephemeris = Ephemeris(observatory.id, None, observatory.get_state_at_epoch(start))
    for i in range(1, count + 1):
        site_ephemeris.add_state(observatory.get_state_at_epoch(utc(t0 + i * step)))
    found = []
    for key in c.keys():
        ephemeris = c[key].get_ephemeris(start, end, TimeSpan.from_days(step))
        if ephemeris is not None:
            found.extend(access_tuple(a) for a in ephemeris.get_horizon_accesses(site_ephemeris, min_el, min_duration))
    return found


def eccentric(name, start, a, e, argp):
    satellite = Satellite()
    satellite.id = name
    satellite.keplerian_state = KeplerianState(start, KeplerianElements(a, e, 63.4, 40.0, argp, 0.0), ReferenceFrame.TEME,
                                               KeplerianType.MeanKozaiGP)
    return satellite


# Low and high thresholds, scan steps on and between the ephemeris samples, and eccentric orbits
# (Molniya, transfer, low perigee) beside the near-circular sample sets.
@pytest.mark.parametrize("min_el, minutes", [(10.0, 2), (45.0, 2), (0.0, 6), (-5.0, 12)])
def test_the_report_finds_what_the_plain_search_of_the_two_ephemerides_finds(min_el, minutes, no_key_leaks):
    c, start = screening_constellation(), screening_start()
    for name, a, e, argp in [("molniya", 26600.0, 0.72, 270.0), ("transfer", 24400.0, 0.73, 180.0),
                             ("low perigee", 12000.0, 0.45, 90.0)]:
        c.add(name, eccentric(name, start, a, e, argp))
    observatory = site()
    end, min_duration = start + TimeSpan.from_days(1), TimeSpan.from_minutes(minutes)
    report = c.get_horizon_access_report(observatory, start, end, min_el, min_duration)
    assert len(report.accesses) > 10
    assert {'molniya', 'transfer', 'low perigee'} & {a.satellite_id for a in report.accesses}
    assert [access_tuple(a) for a in report.accesses] == plain_searches(c, observatory, start, end, min_el,
                                                                        min_duration)


def test_an_empty_constellation_still_builds_and_hands_back_the_site_ephemeris(no_key_leaks):
    c, start = Constellation(), screening_start()
    end = start + TimeSpan.from_days(1)
    assert c.get_horizon_access_report(site(), start, end, MIN_EL, TimeSpan.from_minutes(2)).accesses == []
    # The site ephemeris is made even with no member to search against it.
    no_key_leaks.fail_next("ExtEphAddSatEphem")
    with pytest.raises(BaseException, match="^ExtEphAddSatEphem: injected failure$") as raised:
        c.get_horizon_access_report(site(), start, end, MIN_EL, TimeSpan.from_minutes(2))
    assert is_internal_abort(raised.value)


@pytest.mark.parametrize("function", ["ExtEphAddSatEphem", "Sgp4PropDs50UtcPosVelBatch", "ExtEphStartEndTime"],
                         ids=["site ephemeris", "a member's ephemeris on a worker", "a member's scan on a worker"])
def test_an_abort_hands_every_ephemeris_back(function, no_key_leaks):
    c, start = screening_constellation(), screening_start()
    end = start + TimeSpan.from_days(1)
    no_key_leaks.fail_next(function)
    with pytest.raises(BaseException, match=f"^{function}: injected failure$") as raised:
        c.get_horizon_access_report(site(), start, end, MIN_EL, TimeSpan.from_minutes(2))
    assert is_internal_abort(raised.value)
    del raised  # the fixture counts the keys once the traceback is gone
    assert c.get_horizon_access_report(site(), start, end, MIN_EL, TimeSpan.from_minutes(2)).accesses


BAD_SPANS = [("NaN end", 0.0, math.nan), ("infinite start", math.inf, 1.0), ("infinite end", 0.0, -math.inf)]


@pytest.mark.parametrize("start_offset, end_offset, min_duration",
                         [(0.0, 1.0, d) for _, d in BAD_DURATIONS] + [(s, e, TimeSpan.from_minutes(2))
                                                                      for _, s, e in BAD_SPANS],
                         ids=[c for c, _ in BAD_DURATIONS] + [c for c, _, _ in BAD_SPANS])
def test_scans_that_could_not_finish_are_refused_before_any_work(start_offset, end_offset, min_duration,
                                                                 no_key_leaks):
    c = screening_constellation()
    t0 = screening_start().days_since_1950
    # Nothing is built before the refusal: an injected failure in the first ephemeris never fires.
    no_key_leaks.fail_next("ExtEphAddSatEphem")
    with pytest.raises(ValueError):
        c.get_horizon_access_report(site(), utc(t0 + start_offset), utc(t0 + end_offset), MIN_EL, min_duration)


@pytest.mark.parametrize("call, name", [
    (lambda c, s: c.get_horizon_access_report(1, s, s, MIN_EL, TimeSpan.from_minutes(2)), "site"),
    (lambda c, s: c.get_horizon_access_report(site(), s, 1.0, MIN_EL, TimeSpan.from_minutes(2)), "end"),
    (lambda c, s: c.get_horizon_access_report(site(), s, s, "10", TimeSpan.from_minutes(2)), "min_el"),
    (lambda c, s: c.get_horizon_access_report(site(), s, s, MIN_EL, 120.0), "min_duration"),
], ids=["site", "end", "min_el", "min_duration"])
def test_arguments_of_the_wrong_type_are_named(call, name):
    with pytest.raises(TypeError, match=name):
        call(Constellation(), screening_start())
