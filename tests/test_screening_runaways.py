"""A stale catalog in the all-pairs report: sets whose strongly negative B* has SGP4 run their orbits
away (out to 1e5-1e19 km a year after their epochs, without an error code) are screened on bounds of
their own, so the ordinary members' report is the one they give alone, bit for bit, and the runaways'
own approaches are those the pairwise search finds."""
import math

from sgp4.api import Satrec

from catalog_population import higher_orbits, leo_population, runaway_orbits
from conftest import utc
from test_screening_catalog import JD_OF_DS50_ZERO, constellation_of

THRESHOLD = 20.0  # km


def by_numbers(constellation, report):
    """{(number, number): (epoch bits, distance bits)} of a report, each pair named by its satellite
    numbers in ascending order."""
    found = {}
    for a in report.close_approaches:
        pair = tuple(sorted((constellation[a.primary_id].norad_id, constellation[a.secondary_id].norad_id)))
        assert pair not in found  # each pair once
        found[pair] = (a.epoch.days_since_1950.hex(), a.distance.hex())
    return found


def test_runaway_members_change_no_ordinary_pair_and_keep_their_own(no_key_leaks):
    ordinary = leo_population(300, seed=21) + higher_orbits(24, seed=22)
    runaways = runaway_orbits(20, seed=23, twins=4)
    start = min(Satrec.twoline2rv(*lines).jdsatepoch + Satrec.twoline2rv(*lines).jdsatepochF
                for lines in ordinary) - JD_OF_DS50_ZERO
    end = start + 1.0
    # The runaways are what a stale catalog holds: far out, with no error code.
    far = 0
    for lines in runaways:
        error, position, _ = Satrec.twoline2rv(*lines).sgp4(JD_OF_DS50_ZERO + math.floor(start), start % 1.0)
        far += error == 0 and math.hypot(*position) > 1e7
    assert far >= 5

    alone = constellation_of(ordinary)
    with_runaways = constellation_of(ordinary + runaways)
    expected = by_numbers(alone, alone.get_ca_report_vs_many(utc(start), utc(end), THRESHOLD))
    found = by_numbers(with_runaways, with_runaways.get_ca_report_vs_many(utc(start), utc(end), THRESHOLD))
    assert len(expected) > 20
    runaway_numbers = {int(line_1[2:7]) for line_1, _ in runaways}
    assert {p: v for p, v in found.items() if not runaway_numbers & set(p)} == expected

    # Every runaway against every member through the pairwise search.
    members = [with_runaways[key] for key in with_runaways.keys()]
    pairwise = {}
    for k, a in enumerate(members):
        if a.norad_id not in runaway_numbers:
            continue
        for b in members[k + 1:] + [m for m in members[:k] if m.norad_id not in runaway_numbers]:
            approach = a.get_close_approach(b, utc(start), utc(end), THRESHOLD)
            if approach is not None:
                pairwise[tuple(sorted((a.norad_id, b.norad_id)))] = (approach.epoch.days_since_1950.hex(),
                                                                     approach.distance.hex())
    assert pairwise  # a pair of twins that stays together
    assert {p: v for p, v in found.items() if runaway_numbers & set(p)} == pairwise
