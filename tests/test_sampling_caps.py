"""One call's sampled points are capped for all its members together: a plot or ephemeris of a
constellation that would hold more than 10,000,000 points is refused before any work."""
import pytest

from vorantis._vorantis.bodies import Constellation, Satellite
from vorantis._vorantis.elements import TLE
from vorantis._vorantis.time import TimeSpan

from conftest import trimmed_sample_sets, utc

STEP = 1.0 / 1024  # exact in binary, so every count below is exact


def constellation_of(members, with_propagators=0):
    """Members without a propagator cost nothing to sample, so an allowed count is not sampled."""
    constellation = Constellation()
    for k in range(members):
        constellation.add(f"m{k}", Satellite())
    for name, line_1, line_2 in trimmed_sample_sets()[:with_propagators]:
        constellation.add(name, Satellite.from_tle(TLE.from_lines(name, line_1, line_2)))
    return constellation


# (members, points each, refused total or None)
CASES = [
    (1, 10_000_000, None),
    (2, 5_000_000, None),
    (2, 5_000_001, "10000002"),
    (6, 5_259_601, "31557606"),  # ten years every minute, six members
    (100, 100_001, "10000100"),
]


@pytest.mark.parametrize("method", ["get_plot_data", "get_ephemeris"])
@pytest.mark.parametrize("members, points, total", CASES)
def test_the_total_of_one_call_is_capped(no_key_leaks, method, members, points, total):
    call = getattr(constellation_of(members), method)
    span = (utc(0.0), utc((points - 1) * STEP), TimeSpan.from_days(STEP))
    if total is None:
        assert call(*span) is not None
        return
    with pytest.raises(ValueError, match=rf"^sampling {members} members {points} times each takes {total} points, "
                                         rf"more than the 10000000 one call may hold$"):
        call(*span)


@pytest.mark.parametrize("method", ["get_plot_data", "get_ephemeris"])
def test_members_that_could_be_sampled_are_refused_before_any_is(no_key_leaks, method):
    constellation = constellation_of(0, with_propagators=3)
    start = utc(25880.0)
    with pytest.raises(ValueError, match=r"^sampling 3 members 3333334 times each takes 10000002 points"):
        getattr(constellation, method)(start, utc(25880.0 + 3_333_333 * STEP), TimeSpan.from_days(STEP))
    # A single member may still take the whole cap on its own.
    assert constellation_of(1).get_plot_data(start, utc(25880.0 + 9_999_999 * STEP), TimeSpan.from_days(STEP)) == {}
