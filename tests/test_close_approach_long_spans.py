"""Close approaches over spans of years, which the satellite searches work through a block of
samples at a time: an approach beside the boundary of two blocks is found once and in place, the
same by the report against one satellite, the pair's own search, the span screened in pieces and
the sgp4 package."""
import pytest

from vorantis._vorantis.bodies import Constellation

from conftest import utc
from test_close_approach import SECOND, SGP4_AGREEMENT, brute_force_minimum
from test_constellation import PLANTED, SETS, satellite_of

STEP_DAYS = 10 * 0.0006944444444444445
# The searches take a long span in blocks of this many ten-minute steps, each block beginning on
# the sample the one before ended on.
BLOCK_DAYS = 32768 * STEP_DAYS
THRESHOLD = 1000.0  # km
# NOAA 19 and a neighbour 10 degrees more inclined: over three blocks' worth of days around the
# epoch they pass closest (0.97 km) some 180 days before it.
PRIMARY, PARTNER = SETS["NOAA 19"], PLANTED["NOAA 19 partner"]
OTHERS = ("HST", "ONEWEB-0012")


@pytest.fixture(scope="module")
def closest_of_three_blocks():
    a, b = satellite_of(PRIMARY, "NOAA 19"), satellite_of(PARTNER, "partner")
    t0 = a.keplerian_state.epoch.days_since_1950
    first = t0 - 2 * BLOCK_DAYS
    whole = a.get_close_approach(b, utc(first), utc(t0 + BLOCK_DAYS), THRESHOLD)
    return first, t0, whole


def pair_result(approach):
    return approach.epoch.days_since_1950, approach.distance


# The approach in the last step of the first block, and in the first step of the second.
@pytest.mark.parametrize("boundary_after_minutes", [4.3, -4.3])
def test_an_approach_beside_a_block_boundary_is_found_once_and_in_place(closest_of_three_blocks, boundary_after_minutes,
                                                                        no_key_leaks):
    first, t0, whole = closest_of_three_blocks
    at = whole.epoch.days_since_1950
    # The second block's first sample lies that many minutes after the approach; the sub-span
    # holds the approach, so that approach stays its closest.
    start = at + boundary_after_minutes / 1440.0 - BLOCK_DAYS
    end = start + 1.5 * BLOCK_DAYS
    assert first <= start and end <= t0 + BLOCK_DAYS

    primary = satellite_of(PRIMARY, "NOAA 19")
    c = Constellation()
    c.add("partner", satellite_of(PARTNER, "partner"))
    for name in OTHERS:
        c.add(name, satellite_of(SETS[name], name))
    report = c.get_ca_report_vs_one(primary, utc(start), utc(end), THRESHOLD)
    found = {a.secondary_id: pair_result(a) for a in report.close_approaches}
    assert len(report.close_approaches) == len(found)

    # Every member as the pair's own search gives it, bit for bit.
    pairwise = {}
    for key in c.keys():
        approach = primary.get_close_approach(c[key], utc(start), utc(end), THRESHOLD)
        if approach is not None:
            pairwise[key] = pair_result(approach)
    assert found == pairwise

    # The approach where the search over the longer span placed it (other samples, same minimum).
    near_at, near_km = found["partner"]
    assert near_at == pytest.approx(at, abs=1e-3 * SECOND)
    assert near_km == pytest.approx(whole.distance, abs=1e-8)
    # The span screened in two pieces split at the block boundary: the closer of the pieces.
    middle = start + BLOCK_DAYS
    pieces = [primary.get_close_approach(c["partner"], utc(s), utc(e), THRESHOLD) for s, e in ((start, middle), (middle, end))]
    closer = min((p for p in pieces if p is not None), key=lambda p: p.distance)
    assert closer.epoch.days_since_1950 == pytest.approx(near_at, abs=1e-3 * SECOND)
    assert closer.distance == pytest.approx(near_km, abs=1e-8)
    # And the sgp4 package, every second around it and refined.
    seconds = (at - t0) * 86400.0
    reference_s, reference_km = brute_force_minimum(PRIMARY, PARTNER, seconds - 120.0, seconds + 120.0)
    assert near_km == pytest.approx(reference_km, abs=SGP4_AGREEMENT)
    assert (near_at - t0) * 86400.0 == pytest.approx(reference_s, abs=1e-3)
