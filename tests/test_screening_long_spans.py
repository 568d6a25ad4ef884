"""The all-pairs report over spans of years, which it works through in blocks of samples: each pair
once, at its closest approach over the whole span, the very one the pairwise search finds."""
import pytest
from sgp4.api import Satrec

from catalog_population import higher_orbits
from conftest import utc
from test_screening_catalog import JD_OF_DS50_ZERO, constellation_of


# Navigation-like, geostationary (two sharing a slot) and Molniya orbits over one block of samples
# and over three.
@pytest.mark.parametrize("days", [200.0, 600.0])
def test_report_over_years_equals_the_pairwise_search(days, no_key_leaks):
    sets = higher_orbits(9, seed=31)
    constellation = constellation_of(sets)
    end = min(Satrec.twoline2rv(*lines).jdsatepoch for lines in sets) - JD_OF_DS50_ZERO
    start = end - days
    threshold = 15000.0
    report = constellation.get_ca_report_vs_many(utc(start), utc(end), threshold)
    found = {}
    for a in report.close_approaches:
        pair = (a.primary_id, a.secondary_id)
        assert pair not in found and pair[::-1] not in found  # each pair once
        found[pair] = (a.epoch.days_since_1950, a.distance)
    members = [constellation[key] for key in constellation.keys()]
    expected = {}
    for k, a in enumerate(members):
        for b in members[k + 1:]:
            approach = a.get_close_approach(b, utc(start), utc(end), threshold)
            if approach is not None:
                expected[(a.id, b.id)] = (approach.epoch.days_since_1950, approach.distance)
    assert len(expected) >= 3
    assert found == expected
